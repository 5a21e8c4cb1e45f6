#pragma once
// The progress box of a long piece of work: modal, with a Cancel button,
// shown only once the work looks as if it will take longer than ShowAfterMs.
#include <cstddef>
#include <memory>
#include <string>

#include "toolkit/widgets/Components.h"

class QProgressDialog;

class TProgressDialog : public TComponent {
 public:
  explicit TProgressDialog(TComponent* AOwner);
  ~TProgressDialog() override;

  std::string Title;      // the window title
  std::string Text;       // the line above the bar
  int ShowAfterMs = 500;  // work estimated to end sooner shows no box

  // The work of `total` parts begins.
  void Start(size_t total);
  // `done` of the parts are done. While the box is up the window's events
  // run here, so that Cancel can be pressed. False once it was.
  bool Progress(size_t done);
  // The work has ended: the box goes.
  void Finish();
  // The box has been shown since Start.
  bool WasShown() const { return FShown; }

 private:
  std::unique_ptr<QProgressDialog> FDialog;
  size_t FTotal = 0;
  int FLast = -1;
  bool FShown = false;
};
