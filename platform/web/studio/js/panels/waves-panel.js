// The wave of each water region: every field of its record, in the user's
// words. The engine checks each value; one it cannot render is refused at
// the control with the engine's reason, and a value an opened scene holds
// that an export needs mended is shown at its control.

import { checkField, choiceField, numberField, showFault } from './fields.js';
import { REGION_COLORS, regionName, swatch } from '../regions.js';
import { WavePresets } from './wave-presets.js';

const WAVE_CONTROLS = [
  ['Amplitude', () => numberField({ name: 'Amplitude', label: 'Height of the waves', min: 0, max: 40,
    hint: 'How far the water moves, in pixels.', format: (v) => `${v} px` })],
  ['WaveCount', () => numberField({ name: 'WaveCount', label: 'Waves per picture height', min: 1, max: 60,
    hint: 'How many waves would fit from the top of the picture to the bottom.', format: (v) => `${v}` })],
  ['PhaseStep', () => numberField({ name: 'PhaseStep', label: 'Speed', min: 0, max: 90,
    hint: 'How far the waves travel each frame, where a whole wave is 360: 15 is calm, 40 lively, 0 stands still.', format: (v) => `${v}°` })],
  ['Direction', () => choiceField({ label: 'Direction', hint: 'Which way the waves travel.',
    choices: [[1, 'Down the picture, towards you'], [0, 'Up the picture, away from you']] })],
  ['Period', () => numberField({ name: 'Period', label: 'Wave shape', min: 1, max: 360,
    hint: '360: smooth round waves. Smaller values use only part of each wave, giving sharper, saw-like waves. Never 0.',
    format: (v) => `${v}°` })],
  ['Vertical', () => checkField({ label: 'Ripple up and down', hint: 'The water is shifted up and down with the waves.' })],
  ['Horizontal', () => checkField({ label: 'Sway sideways', hint: 'The water is also shifted left and right.' })],
  ['Perspective', () => checkField({ label: 'Perspective',
    hint: 'Waves grow flatter and closer together towards the top of the water, as seen from the shore.' })],
  ['Jitter', () => numberField({ name: 'Jitter', label: 'Ragged crest (jitter)', min: 0, max: 40,
    hint: 'Shifts each column of the waves by a random number of rows up to this, so the crests form a ragged line. 0 for straight crests.',
    format: (v) => `${v} px` })],
];

export class WavesPanel {
  constructor(session) {
    this.session = session;
    this.region = 0;
    this.controls = {};
    this.buildTabs();
    this.presets = new WavePresets(session, document.getElementById('wave-presets'), () => this.region);
    const holder = document.getElementById('wave-fields');
    holder.className = 'wave-grid';
    for (const [field, make] of WAVE_CONTROLS) {
      const control = make();
      control.element.dataset.field = field;
      control.revert = () => this.refresh();
      control.onChange((value) => this.session.setWave(this.region, { [field]: value }));
      this.controls[field] = control;
      holder.append(control.element);
    }
    this.setEnabled(false);
    session.addEventListener('change', (event) => {
      if (event.detail === 'scene' || event.detail === 'mask' || event.detail === 'wave') this.refresh();
    });
    document.addEventListener('studio-region', (event) => this.selectRegion(event.detail));
  }

  buildTabs() {
    const tabs = document.getElementById('wave-region-tabs');
    for (let r = 0; r < REGION_COLORS.length; r++) {
      const button = document.createElement('button');
      button.dataset.region = String(r);
      button.append(swatch(r), regionName(r));
      button.addEventListener('click', () => this.selectRegion(r));
      tabs.append(button);
    }
    this.selectRegion(0);
  }

  selectRegion(region) {
    this.region = region;
    for (const button of document.querySelectorAll('#wave-region-tabs button')) {
      button.classList.toggle('active', Number(button.dataset.region) === region);
    }
    this.refresh();
  }

  setEnabled(enabled) {
    this.presets?.setEnabled(enabled);
    for (const control of Object.values(this.controls)) {
      for (const input of control.inputs) input.disabled = !enabled;
    }
  }

  refresh() {
    const scene = this.session.scene;
    if (!scene || !this.controls.Amplitude) return;
    this.setEnabled(true);
    const wave = scene.waves()[this.region];
    const faults = scene.faults().filter((fault) => fault.record === 'wave' && fault.index === this.region);
    for (const [field, control] of Object.entries(this.controls)) {
      control.set(wave[field]);
      showFault(control, faults.find((fault) => fault.field === field)?.message ?? null);
    }
    const present = this.session.regionsInUse();
    for (const button of document.querySelectorAll('#wave-region-tabs button')) {
      const used = present[Number(button.dataset.region) + 1];
      button.classList.toggle('unused', !used);
      button.title = used ? '' : 'Nothing is painted in this colour yet';
    }
  }
}
