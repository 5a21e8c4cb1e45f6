#pragma once
// The icons and type names of the file dialogs, told from names alone.
//
// Qt's own icon provider reads the first bytes of a file whose name does
// not say its type. A file that never ends or never opens (/proc/kmsg, a
// FIFO, a device) then holds the dialog's file system thread, and closing
// the dialog waits for that thread: the window freezes. This provider
// opens no file at all; a folder is a folder, a regular file is typed by
// its extension, anything else is a "Special file".
#include <QtWidgets/QFileIconProvider>

class TNameOnlyFileIcons : public QFileIconProvider {
 public:
  TNameOnlyFileIcons();
  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;
};
