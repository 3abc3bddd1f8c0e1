// The import wizard's runners driven through the sheet's buttons, with a document program
// and a test folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <QFileInfo>
#include <functional>
#include <string>
#include <vector>

#include "dialogs/import/CImportWizard.h"
#include "dialogs/import/ImportIds.h"
#include "dialogs/import/ImportRunners.h"
#include "platform/VorelFlags.h"
#include "tests/app/DocumentFixture.h"

namespace importtest {

using doctest::readFile;
using doctest::writeFile;

using Button = CPropertySheet::Button;

struct ImportWizardTest : doctest::DocumentTest {
    ImportRunners::SheetDriver oldDriver;
    std::vector<int> visited; // templates of the pages shown, in order

    void SetUp() override {
        doctest::DocumentTest::SetUp();
        ImportRunners::InstallImportHooks();
        gSwitchDS = 0;
    }
    void TearDown() override {
        ImportRunners::SetSheetDriver(oldDriver);
        gSwitchDS = 0;
        doctest::DocumentTest::TearDown();
    }
    // Drives every sheet the runners make with `steps`; the answer is what the sheet ended with.
    void drive(std::function<int(CImportWizard&)> steps) {
        oldDriver = ImportRunners::SetSheetDriver(std::move(steps));
    }
    static int page(CImportWizard& s) { return s.GetActivePage()->TemplateId(); }
    static bool press(CImportWizard& s, Button b) { return s.PressButton(b); }
    void answerFile(const std::string& file) {
        Prompt::Reply r;
        r.path = QString::fromStdString(file);
        prompts->replies.push_back(r);
    }
    std::string csv(const std::string& name, const std::string& text) {
        const std::string p = path(name);
        writeFile(p, text);
        return p;
    }
    // Twelve records in which colour and size decide the class.
    std::string sampleCsv() {
        std::string text = "colour,size,class\n";
        const char* colours[] = {"red", "blue", "green"};
        for (int i = 0; i < 60; ++i)
            text += std::string(colours[i % 3]) + "," + std::to_string(i % 12) + "," +
                    ((i % 3 == 0 || i % 12 < 4) ? "yes" : "no") + "\n";
        return csv("sales.csv", text);
    }
    // The New Project road for a text file up to the objects page.
    bool toObjects(CImportWizard& s, const std::string& file) {
        answerFile(file);
        if (page(s) != ImportIds::TypePage || !press(s, Button::ButtonNext)) return false;
        visited.push_back(page(s));
        if (!press(s, Button::ButtonNext)) return false;
        visited.push_back(page(s));
        if (!press(s, Button::ButtonNext)) return false;
        visited.push_back(page(s));
        return page(s) == ImportIds::ObjectsPage;
    }
    CVorelDoc* newProject() {
        return qobject_cast<CVorelDoc*>(app->DocTemplate()->OpenDocumentFile(QString()));
    }
};

template <class T> T* active(CImportWizard& s) {
    return dynamic_cast<T*>(s.GetActivePage());
}

} // namespace importtest
