#pragma once
// The application object: the message loop and the report of exceptions
// that escape event handlers; and the toolkit's view of Qt's keys.
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include <QtCore/QPointer>
#include <QtCore/Qt>

#include "toolkit/widgets/Components.h"
#include "toolkit/widgets/Form.h"

class QApplication;

class CorvexQApplication;

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Creates the QApplication (high-DPI factors rounded to whole numbers)
  // and installs the Qt text engine. Safe to call again.
  void Initialize();
  void Initialize(int& argc, char** argv);
  bool Initialized() const;

  // new T(this); the first form created becomes the main form and is shown.
  // As in the toolkit, Reference already points at the form while its
  // constructor (and so OnCreate) runs.
  template <class T>
  void CreateForm(T*& Reference) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                  "over-aligned forms are not supported");
    void* memory = ::operator new(sizeof(T));
    Reference = static_cast<T*>(memory);
    try {
      new (memory) T(this);
    } catch (...) {
      Reference = nullptr;
      ::operator delete(memory);
      throw;
    }
    FormCreated(Reference);
  }
  // Qt's event loop until the main form closes; then the application's
  // forms are freed, newest first, each running OnDestroy.
  void Run();
  // Handles the events waiting now (posted events, deferred paints, updates).
  void ProcessMessages();

  // A message box with the message, unless OnException is set.
  void ShowException(const std::exception& E);
  std::function<void(TObject* Sender, const std::exception& E)> OnException;
  // Called in a catch block: reports the exception being handled.
  void HandleException(TObject* Sender);
  TForm* MainForm() const { return FMainForm; }
  // Caption of the message boxes; when empty, the caption of the window a
  // box reports for, or else the program name.
  std::string Title;

 private:
  void FormCreated(TForm* form);
  void FormGone(TForm* form);
  friend class TForm;
  std::unique_ptr<QApplication> FOwnedApp;
  TForm* FMainForm = nullptr;
  QPointer<QWidget> FReportWindow;  // the window of the sender being reported
};
extern TApplication* Application;

// Toolkit key codes for the Qt keys (letters and digits as their upper-case
// characters, 'P' = 80); 0 for keys without one.
uint16_t KeyCodeFromQt(int qtKey);
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
