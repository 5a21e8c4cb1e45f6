// The open and save dialogs: modal QFileDialogs, always Qt's own (never the
// platform's), so that tests can drive the real dialog. They read no file's
// contents (TNameOnlyFileIcons), so no special file can hold them.
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

#include "toolkit/widgets/Dialogs.h"
#include "toolkit/widgets/FileIcons.h"
#include "toolkit/widgets/WidgetsInternal.h"

namespace {

// "bitmap|*.bmp|all|*.*" -> {"bitmap (*.bmp)", "all (*.*)"}; patterns are
// separated by ';' in the toolkit's filter and by blanks in Qt's.
QStringList NameFilters(const std::string& filter) {
  QStringList out;
  const QStringList parts = QString::fromStdString(filter).split(u'|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1].trimmed();
    patterns.replace(u';', u' ');
    out << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns);
  }
  return out;
}

// The extension of a filter of one "*.ext" pattern ("PNG (*.png)" -> "png");
// empty for any other filter.
QString FilterExtension(const QString& nameFilter) {
  const qsizetype open = nameFilter.lastIndexOf(u'('), close = nameFilter.lastIndexOf(u')');
  if (open < 0 || close < open) return {};
  const QString pattern = nameFilter.mid(open + 1, close - open - 1).trimmed();
  if (!pattern.startsWith(QStringLiteral("*.")) || pattern.contains(u' ')) return {};
  const QString ext = pattern.mid(2);
  if (ext.isEmpty() || ext.contains(u'*') || ext.contains(u'?') || ext.contains(u'.')) return {};
  return ext;
}

// The folder of the last file a dialog gave, where the next one opens.
QString& LastFolder() {
  static QString folder;
  return folder;
}

}  // namespace

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

bool TOpenDialog::Execute() { return Run(false); }

bool TOpenDialog::Run(bool save) {
  if (!QApplication::instance()) return false;
  QWidget* parent = QApplication::activeWindow();
  if (!parent && Application->MainForm()) parent = Application->MainForm()->Widget();
  // The dialog starts listing the folder it is made in at once, with Qt's
  // icons: it is made in the root folder, which holds folders, and goes to
  // the folder it shows only once the icons read nothing.
  TNameOnlyFileIcons icons;  // outlives the dialog
  QFileDialog dialog(parent, QString(), QDir::rootPath());
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setIconProvider(&icons);
  dialog.setDirectory(LastFolder().isEmpty() ? QDir::currentPath() : LastFolder());
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The toolkit's save dialog does not ask before replacing a file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setWindowTitle(Title.empty() ? QStringLiteral("Save As")
                                        : QString::fromStdString(Title));
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setWindowTitle(Title.empty() ? QStringLiteral("Open") : QString::fromStdString(Title));
  }
  const QStringList filters = NameFilters(Filter);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  if (FilterIndex >= 1 && FilterIndex <= filters.size())
    dialog.selectNameFilter(filters[FilterIndex - 1]);
  // A save adds the extension itself, once the filter is chosen.
  if (!DefaultExt.empty() && !save) dialog.setDefaultSuffix(QString::fromStdString(DefaultExt));
  if (!FileName.empty()) dialog.selectFile(QString::fromStdString(FileName));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  const QString filter = dialog.selectedNameFilter();
  if (filters.contains(filter)) FilterIndex = int(filters.indexOf(filter)) + 1;
  QString name = chosen.first();
  LastFolder() = QFileInfo(name).absolutePath();
  if (save && QFileInfo(name).suffix().isEmpty()) {
    QString ext = FilterExtension(filter);
    if (ext.isEmpty()) ext = QString::fromStdString(DefaultExt);
    // "drawing." asks for the extension as much as "drawing" does.
    if (!ext.isEmpty()) name += (name.endsWith(u'.') ? QString() : QStringLiteral(".")) + ext;
  }
  FileName = name.toStdString();
  return true;
}

TSaveDialog::TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}

bool TSaveDialog::Execute() { return Run(true); }
