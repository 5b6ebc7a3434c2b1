/*
 * Builds the modal dialogs and packs them as the functions of a LibraryDialogs, which
 * real_library_dialogs returns. Each function blocks until the listener answers and gives none, or
 * false for the yes-or-no box, when they back out. The name dialog is built apart from the
 * function that runs it, so it can be made and examined without exec().
 */
#include "app/library/library_dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/controls.h"

namespace velmo {

namespace {

// choose_export tells the kinds apart by comparing these whole strings with the filter picked, so
// no two may be equal. The two JSON filters share a pattern and differ only in their words.
const QString kJsonAll = "全部列表 (JSON) (*.json)";
const QString kJsonShown = "当前列表 (JSON) (*.json)";
const QString kM3u8Shown = "当前列表 (M3U8) (*.m3u8)";

std::optional<QString> ask_list_name(QWidget* parent, const QString& title, const QString& name,
                                     const NameCheck& check) {
  // The dialog is made on the heap and deleted here after every run, so none pile up under
  // `parent`. The name has to be read before the delete, since the line edit goes with the dialog.
  QDialog* dialog = make_list_name_dialog(parent, title, name, check);
  const bool accepted = dialog->exec() == QDialog::Accepted;
  const QString chosen = list_name_in(dialog);
  delete dialog;
  if (!accepted) return std::nullopt;
  return chosen;
}

bool confirm(QWidget* parent, const QString& title, const QString& question) {
  // No is the default button, so a stray Return does not agree to a deletion or a restore. Any
  // result other than Yes counts as no.
  return QMessageBox::question(parent, title, question, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

std::optional<int> choose_backup(QWidget* parent, const QStringList& dates) {
  bool chosen = false;
  // The list is not editable, so the answer is one of `dates`. The flag is what tells a cancel,
  // because getItem returns a text in that case too.
  const QString date = QInputDialog::getItem(parent, "恢复备份", "选择备份：", dates, 0, false, &chosen);
  if (!chosen) return std::nullopt;
  return static_cast<int>(dates.indexOf(date));
}

std::optional<ExportChoice> choose_export(QWidget* parent, const QString& shown) {
  QStringList filters{kJsonAll};
  // An empty `shown` means no list is shown, so only the filter for every list is offered.
  if (!shown.isEmpty()) filters << kJsonShown << kM3u8Shown;
  QString filter = kJsonAll;
  const QString file =
      QFileDialog::getSaveFileName(parent, "导出", "velmo-library.json", filters.join(";;"), &filter);
  if (file.isEmpty()) return std::nullopt;
  // The filter decides the kind, not the file's ending: a name typed as a.m3u8 under a JSON filter
  // still gets JSON. A filter that matches neither of the shown-list strings falls back to every
  // list.
  const ExportKind kind = filter == kM3u8Shown   ? ExportKind::shown_m3u8
                          : filter == kJsonShown ? ExportKind::shown_json
                                                 : ExportKind::all_json;
  return ExportChoice{file.toStdU16String(), kind};
}

std::optional<std::filesystem::path> choose_import(QWidget* parent) {
  const QString file = QFileDialog::getOpenFileName(parent, "导入", {}, "JSON (*.json);;所有文件 (*)");
  if (file.isEmpty()) return std::nullopt;
  // The path is built from UTF-16, so Chinese file names do not depend on the system's narrow
  // encoding.
  return std::filesystem::path(file.toStdU16String());
}

}  // namespace

LibraryDialogs real_library_dialogs() {
  return {ask_list_name, confirm, choose_backup, choose_export, choose_import};
}

QDialog* make_list_name_dialog(QWidget* parent, const QString& title, const QString& name,
                               const NameCheck& check) {
  auto* dialog = new QDialog(parent);
  dialog->setWindowTitle(title);
  dialog->setAccessibleName(title);
  auto* layout = new QVBoxLayout(dialog);
  auto* prompt = add_label(dialog, "list_name_prompt", "列表名称：", 10);
  auto* edit = add_control<QLineEdit>(dialog, "list_name", 10);
  edit->setText(name);
  edit->selectAll();
  edit->setAccessibleName("列表名称");
  prompt->setBuddy(edit);
  auto* word = add_label(dialog, "list_name_word", "", 10);
  word->setAccessibleName("名称提示");
  word->setStyleSheet("color: #b00020;");
  word->hide();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setText("确定");
  buttons->button(QDialogButtonBox::Ok)->setAccessibleName("确定");
  buttons->button(QDialogButtonBox::Cancel)->setText("取消");
  buttons->button(QDialogButtonBox::Cancel)->setAccessibleName("取消");
  layout->addWidget(prompt);
  layout->addWidget(edit);
  layout->addWidget(word);
  layout->addWidget(buttons);
  // A refused name keeps the dialog open, its word shown, the name there to mend.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, edit, word, check] {
    // OK does not close the dialog by itself; only accept() does, once the trimmed text passes.
    // list_name_in trims the same way, so the name handed back is the one checked.
    const QString refused = check(edit->text().trimmed());
    if (refused.isEmpty()) {
      dialog->accept();
      return;
    }
    word->setText(refused);
    word->show();
    edit->setFocus();
    edit->selectAll();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  // Typing hides the refusal, which spoke of the earlier text. textEdited fires for the listener's
  // edits, not for setText.
  QObject::connect(edit, &QLineEdit::textEdited, word, [word] { word->hide(); });
  return dialog;
}

// Expects a dialog from make_list_name_dialog: the line edit is found by name and used without a
// null check.
QString list_name_in(const QDialog* dialog) {
  return dialog->findChild<QLineEdit*>("list_name")->text().trimmed();
}

}  // namespace velmo
