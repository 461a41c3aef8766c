// The source list of the Convert page and the commands that fill and empty it.
#include "app/main_window_win.h"

void TForm1::wireConvertCommands() {}
