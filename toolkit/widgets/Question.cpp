// The question box: a QMessageBox with Save, Discard and Cancel.
#include "toolkit/widgets/Question.h"

#include <QtWidgets/QMessageBox>

#include "toolkit/widgets/Form.h"

TSaveAnswer AskSaveDiscardCancel(TForm* Form, const std::string& Question) {
  QWidget* parent = Form ? Form->Widget() : nullptr;
  const QString title = parent ? parent->windowTitle() : QString();
  QMessageBox box(QMessageBox::Question, title, QString::fromStdString(Question),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
  box.setDefaultButton(QMessageBox::Save);
  box.setEscapeButton(QMessageBox::Cancel);
  box.exec();
  // A box closed without a button (by the window system, or accepted in
  // code) keeps the window open as Cancel does.
  const QAbstractButton* clicked = box.clickedButton();
  if (clicked == box.button(QMessageBox::Save)) return TSaveAnswer::Save;
  if (clicked == box.button(QMessageBox::Discard)) return TSaveAnswer::Discard;
  return TSaveAnswer::Cancel;
}
