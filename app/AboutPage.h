// The about page: titles, version, contact lines, the introduction, and three turning cubes whose geometry
// is the engine's (engine/TabAbout); the page only paints them.
#pragma once

#include <QObject>
#include <array>
#include <random>

#include "engine/TabAbout.h"

class QLabel;
class QTimer;
class QWidget;

class AboutPage final : public QObject {
public:
    AboutPage(QWidget& window, QWidget* page);

    // The texts of the page, and a generator seeded by the clock.
    void start();
    // Each showing restarts the cubes; each tick of the timer draws them.
    void shown();
    void tick();
    const fopa::AboutAnimation& animation() const { return about_; }

private:
    QWidget& window_;
    QLabel* lbModeEmploi_ = nullptr;
    QLabel* lbAboutVersion_ = nullptr;
    QLabel* lbAboutInfos_ = nullptr;
    std::array<QLabel*, 3> cubes_{};  // img3D1, img3D2, img3D3
    QTimer* Timer3D_ = nullptr;
    fopa::AboutAnimation about_;
    std::mt19937 random_;  // the animation draws from it
};
