// Project1: Corvex-Exerciser V2.0. Initialises the application object,
// creates the main window and runs the message loop until it is closed.
// There is no command line: every setting starts at the window's controls.
#include "app/Unit1.h"

int main(int argc, char** argv) {
  Application->Initialize(argc, argv);
  Application->CreateForm(Form1);
  Application->Run();
  return 0;
}
