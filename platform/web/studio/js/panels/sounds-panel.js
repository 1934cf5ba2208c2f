// Up to eight WAV sounds, each with its play mode and intervals, and a
// button that plays them in the page as the saver would. A slot whose WAV
// is missing (a project file holds only the names) says so and asks for it.

import { showError, showMessage } from '../messages.js';
import { MAX_SOUND_BYTES, fileSizeProblem } from '../open-file.js';
import { ScenePlayer } from '../sound-player.js';

const MODES = [['Loop', 'Loop all the time'], ['FixedInterval', 'Every few seconds'],
  ['RandomInterval', 'At random intervals'], [3, 'Off']];

export class SoundsPanel {
  constructor(session) {
    this.session = session;
    this.rows = document.getElementById('sound-rows');
    this.input = document.getElementById('sound-input');
    this.player = new ScenePlayer();
    this.input.addEventListener('change', () => this.takeChosenFile());
    document.getElementById('sounds-play').addEventListener('click', () => this.togglePlaying());
    session.addEventListener('change', (event) => {
      // A row's own mode and interval edits keep the row (and the focus) as it is.
      if (event.detail === 'sound' && this.editingRow) return;
      if (event.detail === 'scene' || event.detail === 'sound') this.refresh();
      if (event.detail === 'scene') this.stop();
    });
    this.refresh();
  }

  // Loads a WAV into a slot; the engine reads it once, and throws its
  // reader's message for anything else.
  addSound(slot, bytes, name, mode = 'Loop') {
    const current = this.session.scene.sounds()[slot];
    const record = { FileName: name, PlayMode: current.FileName ? current.PlayMode : mode,
      IntervalMin: current.IntervalMin || 10, IntervalMax: current.IntervalMax || 30 };
    this.session.setSound(slot, record, bytes);
  }

  async takeChosenFile() {
    const file = this.input.files[0];
    this.input.value = '';
    if (!file) return;
    const problem = fileSizeProblem(file.name, file.size, MAX_SOUND_BYTES);
    if (problem) return showMessage(problem);
    try {
      this.addSound(this.pendingSlot, new Uint8Array(await file.arrayBuffer()), file.name);
    } catch (error) {
      showError(error, `${file.name} cannot be used as a sound`);
    }
  }

  refresh() {
    const scene = this.session.scene;
    this.rows.replaceChildren();
    document.getElementById('sounds-play').disabled = !scene;
    if (!scene) return;
    const slots = scene.sounds();
    const firstFree = slots.findIndex((slot) => !slot.FileName);
    slots.forEach((slot, i) => {
      if (slot.FileName || i === firstFree) this.rows.append(this.row(i, slot));
    });
  }

  row(index, slot) {
    const row = document.createElement('div');
    const missing = Boolean(slot.FileName) && !slot.hasWav;
    row.className = !slot.FileName ? 'sound-row empty' : missing ? 'sound-row missing' : 'sound-row';
    row.dataset.slot = String(index);
    const name = document.createElement('div');
    name.className = 'name';
    name.textContent = slot.FileName ? `${index + 1}. ${slot.FileName}` : `${index + 1}. (empty)`;
    const chooseLabel = missing ? 'Give the WAV…' : slot.FileName ? 'Replace…' : 'Add a WAV sound…';
    const choose = button(chooseLabel, () => {
      this.pendingSlot = index;
      this.input.click();
    });
    row.append(name);
    if (missing) {
      const note = document.createElement('p');
      note.className = 'hint missing-note';
      note.textContent = `The WAV is missing: this file keeps only the sound's name. Give ${slot.FileName} (or another WAV) to play and export it.`;
      row.append(note);
    }
    const actions = document.createElement('div');
    actions.className = 'row';
    actions.append(choose);
    if (slot.FileName) {
      if (!missing) actions.append(button('Play', () => this.player.playOnce(this.session.scene.soundWav(index))));
      actions.append(button('Remove', () => this.session.setSound(index, { FileName: '' }, null)));
      row.append(actions, this.modeControls(index, slot));
    } else {
      row.append(actions);
    }
    return row;
  }

  modeControls(index, slot) {
    const holder = document.createElement('div');
    holder.className = 'row';
    const mode = document.createElement('select');
    for (const [value, text] of MODES) mode.append(new Option(text, String(value)));
    mode.value = String(slot.PlayMode);
    const min = numberBox(slot.IntervalMin, 'seconds');
    const max = numberBox(slot.IntervalMax, 'seconds');
    const minLabel = labelled('', min);
    const maxLabel = labelled('and', max);
    const showIntervals = (playMode) => {
      minLabel.firstChild.textContent = playMode === 'RandomInterval' ? 'between ' : 'every ';
      minLabel.hidden = !['FixedInterval', 'RandomInterval'].includes(playMode);
      maxLabel.hidden = playMode !== 'RandomInterval';
    };
    showIntervals(slot.PlayMode);
    const apply = () => {
      const record = { PlayMode: mode.value === '3' ? 3 : mode.value,
        IntervalMin: Number(min.value), IntervalMax: Number(max.value) };
      try {
        this.editingRow = true;
        try {
          this.session.setSound(index, record, null);
        } finally {
          this.editingRow = false;
        }
        showIntervals(record.PlayMode);
      } catch (error) {
        showError(error, `Sound ${index + 1}`);
        this.refresh();
      }
    };
    for (const control of [mode, min, max]) control.addEventListener('change', apply);
    holder.append(mode, minLabel, maxLabel);
    return holder;
  }

  togglePlaying() {
    if (this.player.playing) return this.stop();
    const scene = this.session.scene;
    const slots = scene.sounds().map((slot, i) => ({ ...slot, wav: slot.FileName ? scene.soundWav(i) : null }));
    this.player.playScene(slots);
    document.getElementById('sounds-play').textContent = 'Stop the sounds';
  }

  stop() {
    this.player.stop();
    document.getElementById('sounds-play').textContent = "Play the scene's sounds";
  }
}

function button(text, onClick) {
  const element = document.createElement('button');
  element.textContent = text;
  element.addEventListener('click', onClick);
  return element;
}

function numberBox(value, title) {
  return Object.assign(document.createElement('input'), { type: 'number', min: 0, value: String(value), title });
}

function labelled(text, input) {
  const label = document.createElement('label');
  label.append(text + ' ', input, ' s');
  return label;
}
