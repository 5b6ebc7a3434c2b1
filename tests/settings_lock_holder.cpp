// A write of the settings that a kill cuts short: takes the lock QSettings
// takes to format `<file>`, writes part of the file, says "locked" and waits
// to be killed.
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QLockFile>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const QCoreApplication application(argc, argv);
  const QString file = QFile::decodeName(argv[1]);
  QLockFile lock(file + ".lock");
  if (!lock.tryLock(0)) return 1;
  QFile half(file);
  if (!half.open(QIODevice::WriteOnly) || half.write("[General]\nvol") < 0) return 1;
  half.close();
  std::puts("locked");
  std::fflush(stdout);
  for (;;) pause();
}
