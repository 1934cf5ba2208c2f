// Turning the picture a quarter turn, its mask along with it: the pixels
// and codes turned, the picture encoded anew as JPEG, and a new engine
// scene carrying every record of the old one.

import { showError } from './messages.js';
import { encodeRgbaJpeg } from './photo.js';

// A w x h grid of 32-bit cells (RGBA pixels) or bytes (region codes)
// turned a quarter turn; the result is h wide and w high.
export function quarterTurn(cells, width, height, clockwise) {
  const turned = new cells.constructor(cells.length);
  for (let y = 0; y < height; y++) {
    const row = y * width;
    for (let x = 0; x < width; x++) {
      const nx = clockwise ? height - 1 - y : y;
      const ny = clockwise ? x : width - 1 - x;
      turned[ny * height + nx] = cells[row + x];
    }
  }
  return turned;
}

// A new scene: the picture (RGBA bytes) and mask of width x height turned,
// with the scene's waves, weather, sounds and texts. Throws, changing
// nothing, when a sound has no WAV to carry over.
export async function turnedScene(engine, scene, picture, mask, clockwise, quality) {
  const { width, height } = scene;
  const sounds = scene.sounds();
  sounds.forEach((slot, i) => {
    if (slot.FileName && !slot.hasWav) {
      throw new Error(`Sound slot ${i + 1} (${slot.FileName}) has no WAV; give it its WAV before turning the picture`);
    }
  });
  const pixels = new Uint32Array(picture.buffer, picture.byteOffset, width * height);
  const turnedPixels = new Uint8ClampedArray(quarterTurn(pixels, width, height, clockwise).buffer);
  const jpeg = await encodeRgbaJpeg(turnedPixels, height, width, quality);
  const turned = engine.newScene(jpeg, { quality });
  try {
    turned.setMask(quarterTurn(mask, width, height, clockwise));
    scene.waves().forEach((wave, i) => turned.setWave(i, wave));
    turned.setWeather(scene.weather());
    sounds.forEach((slot, i) => {
      if (slot.FileName) {
        const { FileName, PlayMode, IntervalMin, IntervalMax } = slot;
        turned.setSound(i, { FileName, PlayMode, IntervalMin, IntervalMax }, scene.soundWav(i));
      }
    });
    turned.title = scene.title;
    turned.description = scene.description;
    return { scene: turned, pictureJpeg: jpeg };
  } catch (error) {
    turned.dispose();
    throw error;
  }
}

// The Rotate left and Rotate right buttons.
export function bindRotateButtons(session) {
  const quality = () => Math.min(100, Math.max(1, Math.round(Number(document.getElementById('jpeg-quality').value)) || 92));
  for (const [id, clockwise] of [['rotate-left', false], ['rotate-right', true]]) {
    document.getElementById(id).addEventListener('click', async (event) => {
      const button = event.currentTarget;
      button.disabled = true;
      try {
        await session.rotate(clockwise, quality());
      } catch (error) {
        showError(error, 'The picture cannot be turned');
      } finally {
        button.disabled = false;
      }
    });
  }
}
