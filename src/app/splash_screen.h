#pragma once

#include <QWidget>

#include <chrono>
#include <functional>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QTimer;
class QVariantAnimation;

namespace qv::ui {

// A looping painted animation of a washing machine at work.
class LaundryAnimation : public QWidget {
    Q_OBJECT
public:
    explicit LaundryAnimation(QWidget *parent = nullptr);

    // Length of one loop.
    static constexpr int loopMs = 2400;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override { return {280, 280}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *_controller;
};

// The first picture of the program: the animation, the name and, after
// `hintDelay` (3 seconds), a "Tap anywhere to start" hint that fades in.
// The whole screen is one tap target, but taps count only once the hint
// shows; then a tap runs onStart.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(std::function<void()> onStart,
                          std::chrono::milliseconds hintDelay = std::chrono::milliseconds(3000),
                          QWidget *parent = nullptr);

    bool isHintShown() const { return _showHint; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showHint();
    void tap();
    void fillHint();
    void layoutAnimation();

    std::function<void()> _onStart;
    bool _showHint = false;
    bool _pressed = false;
    QTimer *_hintTimer;
    LaundryAnimation *_animation;
    QWidget *_hint;
    QGraphicsOpacityEffect *_hintOpacity;
    QPropertyAnimation *_hintFade;
};

} // namespace qv::ui
