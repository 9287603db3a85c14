#pragma once
// The message beep. Tests replace the sound with a hook that counts.
#include <functional>

namespace kiv {

void Beep();
// nullptr restores the sound.
void SetBeepHook(std::function<void()> hook);

}  // namespace kiv
