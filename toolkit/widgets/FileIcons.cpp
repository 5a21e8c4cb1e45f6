// The file dialogs' icons and type names, from names alone.
#include "toolkit/widgets/FileIcons.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMimeDatabase>

TNameOnlyFileIcons::TNameOnlyFileIcons() {
  // A folder's own icon would be read from a file inside it.
  setOptions(DontUseCustomDirectoryIcons);
}

// QFileInfo's answers come from the stat it already made: no file is
// opened here.
QIcon TNameOnlyFileIcons::icon(const QFileInfo& info) const {
  if (info.isRoot()) return icon(Drive);
  if (info.isDir()) return icon(Folder);
  return icon(File);
}

QString TNameOnlyFileIcons::type(const QFileInfo& info) const {
  if (info.isDir()) return QStringLiteral("Folder");
  if (!info.isFile()) return QStringLiteral("Special file");
  const QMimeType mime =
      QMimeDatabase().mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
  return mime.comment().isEmpty() ? mime.name() : mime.comment();
}
