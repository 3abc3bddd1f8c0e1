#pragma once
#include "platform/CDialog.h"

class CPictureCtrl;

// Base of the program's modal dialogs: a picture in placeholder 1252 and spin-control steps.
class CPictureDialog : public CDialog {
    Q_OBJECT
public:
    CPictureDialog(int templateId, QWidget* parent, unsigned bitmapId);
    ~CPictureDialog() override;

    bool OnInitDialog() override;
    void OnVScroll(int code, int position, QWidget* control) override;
    // The caption is a format with one "%s".
    void FormatCaption(const QString& text);
    CPictureCtrl* PictureControl() const { return m_picture; }

private:
    CPictureCtrl* m_picture = nullptr;
    unsigned m_bitmapId;
};

// The scroll step shared by the dialog and page bases.
void ForwardSpinScroll(int code, int position, QWidget* control);
