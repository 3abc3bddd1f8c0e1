#!/usr/bin/python3
# -*- coding: utf-8 -*-
"""Writes samples/customers.csv: made-up customer records to try the program on.

The records are drawn from a fixed seed, so running this again gives the same file. Whether a
customer leaves ("Churn") follows the contract, the tenure, the monthly charge and the support
calls, with some noise: a tree finds those rules again.
"""
import csv
import datetime
import os
import random

RECORDS = 3000
rng = random.Random(20261226)

REGIONS = ["North", "South", "East", "West", "Centre"]
CONTRACTS = ["Monthly", "One year", "Two years"]
PAYMENTS = ["Card", "Transfer", "Cheque", "Cash"]
FIRST = ["Ana", "Ben", "Chloe", "David", "Emma", "Farid", "Greta", "Hugo", "Inès", "Jonas",
         "Karin", "Luca", "Mona", "Nils", "Olga", "Pavel", "Rosa", "Sami", "Tara", "Yves", "Zoë"]


def churn_probability(contract, tenure, charge, calls, age):
    p = {"Monthly": 0.45, "One year": 0.15, "Two years": 0.05}[contract]
    if tenure < 12:
        p += 0.2
    if charge > 80:
        p += 0.15
    if calls >= 4:
        p += 0.25
    if age > 60:
        p -= 0.1
    return min(max(p, 0.02), 0.95)


def main():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "customers.csv")
    start = datetime.date(2015, 1, 1)
    with open(path, "w", newline="", encoding="latin-1") as out:
        writer = csv.writer(out, lineterminator="\n")
        writer.writerow(["CustomerId", "Name", "Age", "Region", "Since", "TenureMonths",
                         "Contract", "Payment", "MonthlyCharge", "SupportCalls", "Churn"])
        for i in range(RECORDS):
            age = rng.randint(18, 85)
            region = rng.choice(REGIONS)
            tenure = rng.randint(1, 96)
            since = start + datetime.timedelta(days=rng.randint(0, 3650))
            contract = rng.choices(CONTRACTS, weights=[5, 3, 2])[0]
            payment = rng.choice(PAYMENTS)
            charge = round(rng.uniform(15, 120), 2)
            calls = min(int(rng.expovariate(0.6)), 9)
            churn = rng.random() < churn_probability(contract, tenure, charge, calls, age)
            row = [10000 + i, rng.choice(FIRST) + " " + chr(65 + rng.randint(0, 25)) + ".",
                   age, region, since.isoformat(), tenure, contract, payment,
                   "%.2f" % charge, calls, "Yes" if churn else "No"]
            # Some cells are left empty, as real files have them.
            for column in (2, 3, 7, 8):
                if rng.random() < 0.03:
                    row[column] = ""
            writer.writerow(row)


if __name__ == "__main__":
    main()
