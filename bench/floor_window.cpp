// The least a Qt program with the player's eleven controls does: create
// them, show the window, run the event loop. Quits after SECONDS (0: as soon
// as the loop first idles).
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

int main(int argc, char** argv) {
  // A missing or non-numeric argument gives 0, the quit-at-first-idle case.
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 0;
  // Qt sees only the program name, not SECONDS. QApplication keeps a reference to this int, so it
  // must outlive the application.
  int app_argc = 1;
  QApplication application(app_argc, argv);
  QWidget root;
  root.setWindowTitle("Velmo_music播放器v1.2");
  root.setGeometry(500, 100, 455, 425);
  root.setFixedSize(455, 425);
  auto font = [](int points) {
    QFont f;
    f.setFamilies({"宋体", "SimSun", "WenQuanYi Micro Hei"});
    f.setPointSize(points);
    return f;
  };
  // Parented to root, which deletes its children; no layout is used, so each place is fixed by
  // hand.
  auto* label = new QLabel("输入歌名或歌手", &root);
  label->setFont(font(16));
  label->move(10, 10);
  auto* entry = new QLineEdit(&root);
  entry->setFont(font(15));
  entry->setGeometry(170, 10, 200, 30);
  const struct {
    const char* text;
    QRect place;
  } buttons[] = {{"搜索", {380, 8, 70, 33}},
                 {"▶", {351, 58, 35, 30}},
                 {"|◀", {306, 58, 35, 30}},
                 {"▶|", {396, 58, 35, 30}},
                 {"下  载", {30, 58, 80, 30}}};
  for (const auto& b : buttons) {
    auto* button = new QPushButton(b.text, &root);
    button->setFont(font(15));
    button->setGeometry(b.place);
  }
  auto* now = new QLabel(&root);
  now->setFont(font(8));
  now->move(130, 65);
  auto* list = new QListWidget(&root);
  list->setFont(font(15));
  list->setGeometry(30, 100, 400, 300);
  // Comes after the children are made, since a child added to a visible parent stays hidden until
  // shown itself.
  root.show();
  // The outer timer fires only once exec() runs, so SECONDS excludes start-up: 3 quits 3000 ms
  // after that firing.
  QTimer::singleShot(0, [seconds] { QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit); });
  return application.exec();
}
