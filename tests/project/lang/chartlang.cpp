// A language library holding the message tables of the chart data and of the results.
#include "data/KVErrMsg.h"

extern "C" const _KVErrMsg KVChartData_sArrayError_FR[] = {
    {1, "Impossible de créer un graphique."},
    {3, "Trop de valeurs."},
    {-1, nullptr},
};

extern "C" const _KVErrMsg KVReport_sArrayError_FR[] = {
    {3, "Version trop ancienne pour ce format."},
    {-1, nullptr},
};
