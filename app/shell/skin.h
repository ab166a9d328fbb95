#pragma once

class QApplication;

/// Gives the application the platform's style, keeping each standard icon once decoded, and applies the
/// embedded style sheet; without the sheet the platform look stays and nothing is reported.
void applySkin(QApplication& application);
