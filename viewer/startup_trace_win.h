#pragma once
// Start-up timings for tuning: with the environment variable FOLIOVIEWER_TRACE naming a
// file, each mark appends a line "<ms since the process was created> <thread> <what>" to
// it. Without the variable a mark costs one check of a flag.
namespace folio::viewer {

void traceMark(const char* what);
// Whether marks are written: for a mark whose words cost something to work out.
bool tracing();
// Milliseconds since the process was created.
double processAgeMs();

}  // namespace folio::viewer
