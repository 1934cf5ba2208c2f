// One-click wave settings for the region being painted: each preset names
// a kind of water and sets every field of the region's wave record, and
// its button says in plain words what it sets.

export const WAVE_PRESETS = [
  { name: 'Calm lake', words: 'low, slow ripples that flatten toward the far shore',
    wave: { Amplitude: 2, WaveCount: 30, PhaseStep: 10, Direction: 1, Period: 360,
      Vertical: 1, Horizontal: 0, Perspective: 1, Jitter: 0 } },
  { name: 'River', words: 'quick small waves flowing toward you, swaying a little sideways',
    wave: { Amplitude: 4, WaveCount: 20, PhaseStep: 35, Direction: 1, Period: 360,
      Vertical: 1, Horizontal: 1, Perspective: 1, Jitter: 2 } },
  { name: 'Sea swell', words: 'long, high, slow waves rolling in',
    wave: { Amplitude: 8, WaveCount: 8, PhaseStep: 12, Direction: 1, Period: 360,
      Vertical: 1, Horizontal: 0, Perspective: 1, Jitter: 1 } },
  { name: 'Storm', words: 'high, fast, sharp waves with ragged crests',
    wave: { Amplitude: 16, WaveCount: 14, PhaseStep: 45, Direction: 1, Period: 200,
      Vertical: 1, Horizontal: 1, Perspective: 1, Jitter: 6 } },
];

// What a preset sets, in the words of the wave fields: in full for the
// button's title, and short for under its name.
export function presetSummary(wave) {
  const moves = [wave.Vertical && 'up and down', wave.Horizontal && 'sideways'].filter(Boolean).join(' and ');
  return `${wave.Amplitude} px high, ${wave.WaveCount} waves per picture height, speed ${wave.PhaseStep}°, ` +
    `${wave.Direction ? 'towards you' : 'away from you'}, shape ${wave.Period}°, moving ${moves}` +
    `${wave.Perspective ? ', with perspective' : ''}, ragged crest ${wave.Jitter} px`;
}

export function presetShortSummary(wave) {
  return `${wave.Amplitude} px · ${wave.WaveCount} waves · speed ${wave.PhaseStep}°` +
    `${wave.Horizontal ? ' · sideways' : ''}${wave.Jitter ? ` · ragged ${wave.Jitter} px` : ''}`;
}

export class WavePresets {
  // regionOf() gives the region (0..3) whose waves the buttons set.
  constructor(session, holder, regionOf) {
    this.buttons = WAVE_PRESETS.map((preset) => {
      const button = document.createElement('button');
      button.className = 'preset';
      button.dataset.preset = preset.name;
      const name = document.createElement('strong');
      name.textContent = preset.name;
      const words = document.createElement('small');
      words.textContent = `${preset.words} (${presetShortSummary(preset.wave)})`;
      button.append(name, words);
      button.title = `Sets the waves of the region being painted: ${presetSummary(preset.wave)}`;
      button.disabled = true;
      button.addEventListener('click', () => session.setWave(regionOf(), { ...preset.wave }));
      holder.append(button);
      return button;
    });
  }

  setEnabled(enabled) {
    for (const button of this.buttons) button.disabled = !enabled;
  }
}
