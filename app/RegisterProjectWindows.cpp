/*
 * Fills the objects and records entries of the shared factory table with functions that open those
 * windows for a document.
 */
#include "app/RegisterProjectWindows.h"

#include "platform/CProjectWindow.h"
#include "windows/objects/CAttributesView.h"
#include "windows/records/CExamplesView.h"

void RegisterProjectWindows() {
    CWindowFactories& factories = CWindowFactories::Registered();
    factories.objects = [](CProjectDocument& doc) { return OpenObjectsWindow(doc); };
    factories.records = [](CProjectDocument& doc) { return OpenRecordsWindow(doc); };
}
