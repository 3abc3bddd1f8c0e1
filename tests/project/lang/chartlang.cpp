// A language library holding the chart data's message table.
#include "data/KVErrMsg.h"

extern "C" const _KVErrMsg KVChartData_sArrayError_FR[] = {
    {1, "Impossible de créer un graphique."},
    {3, "Trop de valeurs."},
    {-1, nullptr},
};
