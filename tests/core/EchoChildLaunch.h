#pragma once
// The echo child (programs/EchoChild.cpp) as the child-process tests start it, with the status
// channel it is to write to.

#include <string>
#include <utility>
#include <vector>

#include "platform/ChildProcess.h"

inline platform::ChildProcessSpec EchoChild(std::vector<std::string> arguments) {
  platform::ChildProcessSpec spec;
  spec.program = SUMVERA_ECHO_CHILD;
  spec.status_option = "--status-fd";
  spec.arguments = std::move(arguments);
  return spec;
}
