// A small language library for the tests: code "XX", a few texts and message tables replaced.
#include "data/KVErrMsg.h"
#include "platform/VorelResource.h"

extern "C" {
extern const VorelResource VorelResources_XX[];
const VorelResource VorelResources_XX[] = {
    {kResString, 0, 300, "Erreur inconnue."},
    {kResString, 0, 10022, "Norme,Modele,Fouille"},
    {kResDialogText, 249, 1021, "&Afficher les bulles"},
    {kResMenuPopup, 128, 0, "&Fichier"},
    {kResMenuItem, 128, 57601, "&Ouvrir...\tCtrl+O"},
    {kResMenuItem, 128, 57665, "&Quitter"},
    {kResEnd, 0, 0, nullptr},
};

extern const _KVErrMsg KVFileError_sArrayError_XX[];
const _KVErrMsg KVFileError_sArrayError_XX[] = {
    {4, "Ce fichier ne peut pas etre lu:\n%s."},
    {-1, nullptr},
};
}
