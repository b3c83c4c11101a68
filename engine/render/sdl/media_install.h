#pragma once
// Puts the media library in place: the shaped text layouter, pictures decoded from
// PNG and SVG, sound through SDL_mixer, the window backend, and the component types
// RtlText, ParticleEffect, Body2D, Trigger2D, UIGradient, ShineEffect, GreyOut and
// MediaDemo. Call once at start-up, before the first scene loads; calling again does
// nothing.
namespace engine::media {
void Install();
}
