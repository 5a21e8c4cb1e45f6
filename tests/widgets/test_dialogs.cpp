// The open and save dialogs, driven for real: the QFileDialog is found as
// the active modal widget, given a file name and accepted, or rejected.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFileSystemModel>
#include <QtWidgets/QLineEdit>

#include <set>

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

TEST_F(DialogFixture, ASaveWithoutAnExtensionTakesTheChosenFiltersAndATypedOneIsKept) {
  struct Case {
    const char* filter;  // the one chosen in the dialog
    const char* typed;
    const char* saved;
    int index;
  };
  const Case cases[] = {
      {"Bitmap (*.bmp)", "drawing", "drawing.bmp", 1},
      {"PNG (*.png)", "drawing", "drawing.png", 2},
      {"PNG (*.png)", "drawing.", "drawing.png", 2},
      {"PNG (*.png)", "drawing.bmp", "drawing.bmp", 2},  // the typed name decides
      {"Bitmap (*.bmp)", "drawing.png", "drawing.png", 1},
      {"all (*.bmp *.png)", "drawing", "drawing.bmp", 3},  // no single extension: DefaultExt
  };
  for (const Case& c : cases) {
    TSaveDialog dialog(Form.get());
    dialog.Title = "Save drawing";
    dialog.Filter = "Bitmap|*.bmp|PNG|*.png|all|*.bmp;*.png";
    dialog.DefaultExt = "bmp";
    QString title, shownFirst;
    const QString typed = Dir.filePath(QString::fromLatin1(c.typed));
    guitest::AnswerNextModal<QFileDialog>([&](QFileDialog& d) {
      title = d.windowTitle();
      shownFirst = d.selectedNameFilter();
      d.selectNameFilter(QString::fromLatin1(c.filter));
      d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
      static_cast<QDialog&>(d).accept();
    });
    ASSERT_TRUE(dialog.Execute()) << c.typed;
    EXPECT_EQ(dialog.FileName, Dir.filePath(QString::fromLatin1(c.saved)).toStdString());
    EXPECT_EQ(dialog.FilterIndex, c.index) << c.filter;
    EXPECT_EQ(title, QStringLiteral("Save drawing"));
    EXPECT_EQ(shownFirst, QStringLiteral("Bitmap (*.bmp)"));
  }
}

TEST_F(DialogFixture, FilterIndexChoosesTheFilterShownFirst) {
  TOpenDialog dialog(Form.get());
  dialog.Filter = "bitmap|*.bmp|pictures|*.png;*.jpg";
  dialog.FilterIndex = 2;
  QString shown;
  guitest::AnswerNextModal<QFileDialog>([&](QFileDialog& d) {
    shown = d.selectedNameFilter();
    d.reject();
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(shown, QStringLiteral("pictures (*.png *.jpg)"));
  EXPECT_EQ(dialog.FilterIndex, 2);
}

// --- Files that must not be read -------------------------------------------------

// The names of the files in `folder` that were opened since the watch began.
std::set<std::string> OpenedFiles(int watch) {
  std::set<std::string> names;
  alignas(inotify_event) char buffer[4096];
  ssize_t n;
  while ((n = ::read(watch, buffer, sizeof buffer)) > 0) {
    for (char* p = buffer; p < buffer + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      if (e->len > 0) names.insert(e->name);  // the folder itself is listed, not read
      p += sizeof(inotify_event) + e->len;
    }
  }
  return names;
}

// A folder with two FIFOs, a file whose name says nothing of its type (its
// bytes begin as a PNG file's) and a bitmap. The dialog lists and types
// the two regular files in its detail view (it shows no special files)
// and opens none of the four: a FIFO or a /proc file read there would
// hold the dialog's file thread, and the window with it when the dialog
// closes.
TEST_F(DialogFixture, BrowsingAFolderWithSpecialFilesOpensNoneOfThemAndTheWindowGoesOn) {
  const QString folder = Dir.filePath(QStringLiteral("special"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const std::string pipes[] = {(folder + "/pipe.bmp").toStdString(),
                               (folder + "/pipe").toStdString()};
  for (const std::string& p : pipes) ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
  {
    QFile data(folder + "/data");
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("\x89PNG\r\n\x1a\n0000");
    QFile bitmap(folder + "/a.bmp");
    ASSERT_TRUE(bitmap.open(QIODevice::WriteOnly));
    bitmap.write("BM");
  }
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, folder.toLocal8Bit().constData(), IN_OPEN | IN_ACCESS), 0);
  // A reader stuck in opening a FIFO is seen, and let go, by opening the
  // FIFO's other end without waiting: that succeeds only with a reader.
  int fifoReaders = 0;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    for (const std::string& p : pipes) {
      const int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        ++fifoReaders;
        ::close(fd);
      }
    }
  });
  probe.start(5);

  TOpenDialog dialog(Form.get());
  dialog.FileName = (folder + "/a.bmp").toStdString();
  int typed = 0;
  int ticks = 0;
  QTimer heartbeat;  // the window's own timers go on meanwhile
  QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
  heartbeat.start(1);
  guitest::AnswerNextModal<QFileDialog>([&](QFileDialog& d) {
    d.setViewMode(QFileDialog::Detail);
    auto* model = d.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    // Until both files have their type (the dialog's file thread has
    // looked at them), with a deadline far beyond any load.
    QElapsedTimer clock;
    clock.start();
    while (typed < 2 && clock.elapsed() < 120000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      const QModelIndex parent = model->index(folder);
      typed = 0;
      for (int row = 0; row < model->rowCount(parent); ++row)
        typed += !model->type(model->index(row, 0, parent)).isEmpty();
    }
    d.reject();
  });
  EXPECT_FALSE(dialog.Execute());
  probe.stop();
  EXPECT_EQ(typed, 2) << "the dialog listed the folder";
  EXPECT_GT(ticks, 0);
  EXPECT_EQ(OpenedFiles(watch), std::set<std::string>{});
  EXPECT_EQ(fifoReaders, 0);
  ::close(watch);
}

}  // namespace
