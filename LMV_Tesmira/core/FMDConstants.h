#pragma once

// Measurement limits and phase timing of the FMD module. The screens read them through the
// plug-in's constant properties; the measurement applies the limits itself.
namespace fmd {

// Calibrations.
constexpr double diameterCalibrationMin = 3.0;   // pixels per mm
constexpr double diameterCalibrationMax = 100.0; // pixels per mm
constexpr double dopplerCalibrationXMin = 30.0;  // pixels per second
constexpr double dopplerCalibrationXMax = 500.0; // pixels per second
constexpr double dopplerCalibrationYMin = 0.1;   // pixels per cm/s
constexpr double dopplerCalibrationYMax = 5.0;   // pixels per cm/s

// Regions of interest, pixels.
constexpr int diameterRoiMinWidth = 40;
constexpr int diameterRoiMinHeight = 30;
constexpr int diameterRoiMaxWidth = 400;
constexpr int diameterRoiMaxHeight = 400;
constexpr int dopplerRoiMinWidth = 40;
constexpr int dopplerRoiMinHeight = 30;
constexpr int dopplerRoiMaxWidth = 1100;
constexpr int dopplerRoiMaxHeight = 500;

// Blood pressure, mmHg.
constexpr int systolicPressureMinValue = 70;
constexpr int systolicPressureMaxValue = 200;
constexpr int diastolicPressureMinValue = 50;
constexpr int diastolicPressureMaxValue = 120;

// Phase durations in seconds: shortest allowed (Min), alert below (Alert), longest (Max), initial
// (Default). GTN has no ischemia phase.
constexpr int baselineTimeMinFMD = 5;
constexpr int baselineTimeAlertFMD = 20;
constexpr int baselineTimeMaxFMD = 180;
constexpr int baselineTimeDefaultFMD = 60;
constexpr int ischemiaTimeMinFMD = 0;
constexpr int ischemiaTimeAlertFMD = 0;
constexpr int ischemiaTimeMaxFMD = 420;
constexpr int ischemiaTimeDefaultFMD = 300;
constexpr int vasodilationTimeMinFMD = 5;
constexpr int vasodilationTimeAlertFMD = 120;
constexpr int vasodilationTimeMaxFMD = 1200;
constexpr int vasodilationTimeDefaultFMD = 240;
constexpr int baselineTimeMinGTN = 5;
constexpr int baselineTimeAlertGTN = 20;
constexpr int baselineTimeMaxGTN = 300;
constexpr int baselineTimeDefaultGTN = 60;
constexpr int vasodilationTimeMinGTN = 5;
constexpr int vasodilationTimeAlertGTN = 1;
constexpr int vasodilationTimeMaxGTN = 1500;
constexpr int vasodilationTimeDefaultGTN = 240;

// Tracking.
constexpr int contourPointCount = 20;       // points per wall contour
constexpr int diameterBufferSize = 100;     // running means of the diameter and far-wall line
constexpr int dopplerBufferSize = 25;       // running means of the velocities
constexpr int defaultKernelSizeLarge = 23;
constexpr int defaultKernelSizeSmall = 13;
constexpr int dopplerThresholdDefault = 10;
constexpr int dopplerThresholdMin = 1;
constexpr int dopplerThresholdMax = 100;
// ROI area from which the envelope is traced on every second column only.
constexpr int dopplerHalfColumnArea = 275000;

} // namespace fmd
