// The open and save dialogs, driven for real: the QFileDialog is found as
// the active modal widget, given a file name and accepted, or rejected.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include "support/GuiTest.h"

namespace {

struct DialogFixture : ::testing::Test {
  void SetUp() override {
    guitest::App();
    // A failed ASSERT in SetUp keeps the test body from running, so no dialog is opened without
    // the directory and file it needs.
    ASSERT_TRUE(Dir.isValid());
    Existing = Dir.filePath("drawing.bmp").toStdString();
    QFile f(QString::fromStdString(Existing));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BM");
  }
  QTemporaryDir Dir;
  std::string Existing;
  guitest::TestForm Form{200, 100};
};

TEST_F(DialogFixture, AnAcceptedOpenDialogGivesTheChosenFile) {
  TOpenDialog dialog(Form.get());
  dialog.Filter = "bitmap|*.bmp";
  dialog.DefaultExt = "bmp";
  QStringList filters;
  QString suffix;
  // Starts as true so that the check below fails if the callback never ran.
  bool native = true;
  guitest::AnswerNextModal<QFileDialog>([&](QFileDialog& d) {
    filters = d.nameFilters();
    suffix = d.defaultSuffix();
    native = !d.testOption(QFileDialog::DontUseNativeDialog);
    // The directory is set first because the bare file name on the next line is looked up in it.
    d.setDirectory(Dir.path());
    d.selectFile(QStringLiteral("drawing.bmp"));
    // QFileDialog declares accept as protected, while it is public in QDialog. The call is
    // virtual, so the file dialog's own accept still runs.
    static_cast<QDialog&>(d).accept();
  });
  ASSERT_TRUE(dialog.Execute());
  // Canonical paths are compared because the temporary directory may be reached through a symbolic
  // link, which gives two spellings of one file.
  EXPECT_EQ(QFileInfo(QString::fromStdString(dialog.FileName)).canonicalFilePath(),
            QFileInfo(QString::fromStdString(Existing)).canonicalFilePath());
  EXPECT_EQ(filters, QStringList{QStringLiteral("bitmap (*.bmp)")});
  EXPECT_EQ(suffix, QStringLiteral("bmp"));
  EXPECT_FALSE(native);
}

TEST_F(DialogFixture, ACancelledDialogReturnsFalseAndKeepsTheFileName) {
  TOpenDialog dialog(Form.get());
  dialog.FileName = "before.bmp";
  // Armed before Execute, which blocks until the dialog has been answered.
  guitest::RejectNextFileDialog();
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "before.bmp");
}

TEST_F(DialogFixture, TheSaveDialogAddsTheDefaultExtensionAndDoesNotAskBeforeReplacing) {
  TSaveDialog dialog(Form.get());
  dialog.DefaultExt = "bmp";
  // The name has no extension, so "picture" comes back as "picture.bmp". The second round names a
  // file that SetUp created, the case in which a save dialog could ask about replacing it.
  guitest::AcceptNextFileDialog(Dir.filePath("picture").toStdString());
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, Dir.filePath("picture.bmp").toStdString());
  guitest::AcceptNextFileDialog(Existing);  // would hang on a confirmation box
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, Existing);
}

TEST_F(DialogFixture, SeveralFilterPairsBecomeSeveralFilters) {
  TOpenDialog dialog(Form.get());
  // Descriptions and patterns alternate between the bars, so four parts make two filters. The
  // semicolon between patterns becomes a space in the form Qt expects.
  dialog.Filter = "bitmap|*.bmp|pictures|*.png;*.jpg";
  QStringList filters;
  guitest::AnswerNextModal<QFileDialog>([&](QFileDialog& d) {
    filters = d.nameFilters();
    d.reject();
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(filters, (QStringList{QStringLiteral("bitmap (*.bmp)"),
                                  QStringLiteral("pictures (*.png *.jpg)")}));
}

}  // namespace
