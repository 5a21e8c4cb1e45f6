#pragma once
// The open and save dialogs.
#include <string>

#include "toolkit/widgets/Components.h"

// The open-file dialog: a modal, non-native QFileDialog.
class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* AOwner);
  std::string Filter;      // "bitmap|*.bmp" (description|pattern pairs; patterns joined by ';')
  std::string DefaultExt;  // "bmp": added to a typed name without an extension
  std::string FileName;    // the chosen file; also the initial selection
  std::string Title;       // the window title; a standard one when empty
  int FilterIndex = 1;     // the filter shown first, 1-based; after Execute, the one chosen
  virtual bool Execute();  // true when the user accepted (FileName set)

 protected:
  bool Run(bool save);
};

// The save-file dialog: a modal, non-native QFileDialog that replaces a
// file without asking. A name typed without an extension gets the chosen
// filter's (a filter of one "*.ext" pattern), or else DefaultExt.
class TSaveDialog : public TOpenDialog {
 public:
  explicit TSaveDialog(TComponent* AOwner);
  bool Execute() override;
};
