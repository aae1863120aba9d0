#pragma once
// The program's diagnostic lines: "caloria: " and the message, on standard
// error. The io functions only describe a failure; whoever called them
// (the loop, the dialogs, the batch runner) reports it here.
#include <string>

namespace caloria {

void reportProblem(const std::string& message);

}  // namespace caloria
