#pragma once
// One exposure value in stops from a photo's shutter speed (text), aperture
// and ISO (text), each snapped first to the nearest standard camera setting
// (whole, third and half stops), so rounded metadata (1/125 s, f/8) and
// exact stops give the same value. One stop more light is +1.
//
// A plain value type; any thread.

#include <QString>

#include "vx/core/VXResult.h"

struct BRExposureValueCalculator {
    QString shutterSpeedText; // "1/250", "2", "0.5"
    float shutterSpeed = 0;   // seconds, as read
    float shutterSpeedStop = 0;
    float aperture = 0; // f-number
    float apertureStop = 0;
    QString isoText; // "ISO 200", "200"
    float iso = 0;
    float isoStop = 0;
    float exposureValue = 0;
    bool valid = false; // all three stops were found

    // Reads and snaps the three inputs (stopping at the first failure);
    // sets `valid`. Does not compute the value.
    VXResult calculate();
    // log2(ISO x time / f-number^2) of the stops; 1003 unless valid.
    VXResult computeExposureValue();

    VXResult readShutterSpeed();
    VXResult snapAperture();
    VXResult readIso();

    static double nearestAperture(double value);
    static double nearestIso(double value);
    static double nearestShutterSpeed(double value);
    // The nearest entry of an ascending table (the lower one when halfway);
    // false for an empty table or a value that compares with nothing.
    static bool nearestInTable(const double* table, int count, double value, double* out);
};
