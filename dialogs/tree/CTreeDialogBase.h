#pragma once
// Base of the tree window's node dialogs: the picture, the buttons, and a modal run that tests
// replace by their own answers.
#include <functional>
#include <string>

#include "platform/CPictureDialog.h"

class QBoxLayout;
class QLineEdit;
class QPushButton;

class CTreeDialogBase : public CPictureDialog {
    Q_OBJECT
public:
    CTreeDialogBase(int templateId, QWidget* parent);

    // The initialisation a modal run does before the dialog shows.
    void Prepare();
    // Runs the dialog modally: 1 OK, 2 Cancel.
    int Run();
    // Tests answer the dialogs here instead of running them (the dialog is prepared first).
    using Runner = std::function<int(CTreeDialogBase&)>;
    static Runner& ModalRunner();

protected:
    // The picture in the top left corner beside the content.
    QBoxLayout* AddPictureRow(QBoxLayout* layout);
    QPushButton* AddButton(QBoxLayout* row, int id, const char* fallback);
    // The name dialogs' body: a caption over one edit beside OK and Cancel.
    QLineEdit* AddNameEdit(QBoxLayout* row, int editId, const char* caption);
    // The edit gets the focus with its text selected.
    void FocusEdit(int editId);
    // An exchange check: the text must be storable in the data's character set.
    void CheckStorable(CDataExchange* dx, int controlId, const QString& text, std::string* bytes);
};
