#pragma once
// Progress of a long load with a Cancel: the conversion into the working copy and the load
// into the edit control, each half of the bar. Shown only for big files and only once the
// load has run for a moment; while it shows, the window repaints and answers Cancel.
#include <QPointer>
#include <QProgressDialog>

#include <cstdint>
#include <memory>

namespace kiv {

// Thrown from a progress step when the user pressed Cancel; the load ends where it stands.
struct LoadCancelled {};

class LoadProgress {
public:
    // No dialog at all for a file smaller than fromBytes; the dialog shows once the load has
    // run for showAfterMs.
    LoadProgress(QWidget* parent, const QString& name, int64_t fileSize, int64_t fromBytes, int showAfterMs);
    ~LoadProgress();
    // bytesDone of the given half (0: conversion, 1: loading). Throws LoadCancelled.
    void advance(int half, int64_t bytesDone);

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    int64_t m_size;
};

}  // namespace kiv
