// The wave presets: one click sets every field of the selected region's
// wave record to the preset's values, which the engine accepts, and the
// button says what it sets.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  openInStudio, paths, useStudioPage,
} from './harness.mjs';

let page;

useStudioPage({ server: 'static', setUp: () => openInStudio(page,
  readFileSync(join(paths.repo, 'tests/making/water-photos/dusk-lake.jpg')), 'dusk-lake.jpg') },
(opened) => ({ page } = opened));

test('each preset sets the selected region\'s whole wave record', async () => {
  const WAVE_PRESETS = await page.evaluate(async () => (await import('/js/panels/wave-presets.js')).WAVE_PRESETS);
  assert.deepEqual(WAVE_PRESETS.map((p) => p.name), ['Calm lake', 'River', 'Sea swell', 'Storm']);
  await page.click('#wave-region-tabs button[data-region="2"]');
  for (const preset of WAVE_PRESETS) {
    await page.click(`#wave-presets button[data-preset="${preset.name}"]`);
    const waves = await page.evaluate(() => window.studio.waves());
    for (const [field, value] of Object.entries(preset.wave)) assert.equal(waves[2][field], value, `${preset.name}: ${field}`);
    const shown = await page.$eval(`#wave-presets button[data-preset="${preset.name}"]`, (b) => b.textContent);
    assert.match(shown, new RegExp(`${preset.wave.Amplitude} px · ${preset.wave.WaveCount} waves`));
  }
  // The other regions keep theirs, and the field shows the new height.
  const waves = await page.evaluate(() => window.studio.waves());
  assert.notEqual(waves[0].Amplitude, WAVE_PRESETS[3].wave.Amplitude);
  assert.equal(await page.$eval('#wave-fields [data-field="Amplitude"] input[type="number"]', (i) => Number(i.value)),
    WAVE_PRESETS[3].wave.Amplitude);
  assert.deepEqual(page.problems.filter((problem) => !problem.includes('404')), []);
});
