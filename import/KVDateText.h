#pragma once

// Locale-free reading of dates and times into OLE Automation dates (days since 1899-12-30,
// the time of day as the fraction). Accepted forms, with optional surrounding blanks:
//   dates  YYYY-MM-DD or YYYY/MM/DD (years 100 to 9999)
//   times  HH:MM or HH:MM:SS, hours 0 to 23
// type 4: a date only; 5: a time only (on 1899-12-30); 6: a date, a time, or a date followed
// by a blank or 'T' and a time. 0 and the value, or 1 when the text is not of that form.
int KVParseOLEDate(const char* text, int type, double* value);

// The OLE date of a calendar day (proleptic Gregorian), without time.
double KVOLEDateFromCivil(int year, int month, int day);
