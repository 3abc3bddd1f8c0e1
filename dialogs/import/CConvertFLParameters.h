#pragma once
#include "dialogs/import/CConvertPage.h"

// The columns of a fixed-width text file, kept in the schema.ini beside the file.
class CConvertFLParameters : public CConvertPage {
    Q_OBJECT
public:
    CConvertFLParameters();
    bool OnSetActive() override;
};
