/*
 * Fills the shared window factories with the functions that open a document's objects and records
 * windows; a repeated call sets the same two again.
 */
#include "windows/project/RegisterProjectWindows.h"

#include "app/CProjectWindow.h"
#include "windows/objects/CAttributesView.h"
#include "windows/records/CExamplesView.h"

void RegisterProjectWindows() {
    CWindowFactories& factories = CWindowFactories::Registered();
    factories.objects = [](CVorelDoc& doc) { return OpenObjectsWindow(doc); };
    factories.records = [](CVorelDoc& doc) { return OpenRecordsWindow(doc); };
}
