// Snow or rain over the water, with every field of the weather record.

import { choiceField, numberField, showFault } from './fields.js';

const SPEED_TABLE = [10, 20, 30, 45, 50, 60, 70, 75, 80, 90, 100, 120, 140, 160, 180, 200, 220, 240, 360, 480, 500];
// What weather starts from when it is first switched on: values that show
// on a 1920 x 1080 screen (rain's streaks of the normal length, 300 of
// them, are lost there).
const STARTING_WEATHER = {
  1: { Count: 300, SpeedIndex: 10, Angle: 80, DropLength: 10 },
  2: { Count: 800, SpeedIndex: 12, Angle: 80, DropLength: 30 },
};

const WEATHER_CONTROLS = [
  ['Kind', () => choiceField({ label: 'Weather', hint: 'Snow or rain falls over the whole picture, land and water alike.',
    choices: [[0, 'None'], [1, 'Snow'], [2, 'Rain']] }), [1, 2]],
  ['Count', () => numberField({ name: 'Count', label: 'How many flakes or drops', min: 0, max: 1000,
    hint: 'At most 1000.', format: (v) => `${v}` }), [1, 2]],
  ['SpeedIndex', () => numberField({ name: 'SpeedIndex', label: 'Falling speed', min: 0, max: 20,
    hint: 'How fast the snow or rain falls.', format: (v) => `${SPEED_TABLE[v] ?? '?'} %` }), [1, 2]],
  ['Angle', () => numberField({ name: 'Angle', label: 'Slant of the rain', min: 0, max: 180,
    hint: '90° falls straight down; less slants it one way, more the other.', format: (v) => `${v}°` }), [2]],
  ['DropLength', () => numberField({ name: 'DropLength', label: 'Length of the streaks', min: 0, max: 50,
    hint: 'In tenths of the normal length: 10 is normal, 0 draws nothing.', format: (v) => `${(v / 10).toFixed(1)}×` }), [2]],
];

export class WeatherPanel {
  constructor(session) {
    this.session = session;
    this.controls = {};
    const holder = document.getElementById('weather-fields');
    for (const [field, make, kinds] of WEATHER_CONTROLS) {
      const control = make();
      control.kinds = kinds;
      control.element.dataset.field = field;
      control.revert = () => this.refresh();
      control.onChange((value) => this.apply(field, value));
      this.controls[field] = control;
      holder.append(control.element);
    }
    session.addEventListener('change', (event) => {
      if (event.detail === 'scene' || event.detail === 'weather') this.refresh();
    });
    this.refresh();
  }

  apply(field, value) {
    const change = { [field]: value };
    // Switching weather on for the first time starts from values that show it.
    if (field === 'Kind' && value > 0 && this.session.scene.weather().Count === 0) Object.assign(change, STARTING_WEATHER[value] ?? {});
    this.session.setWeather(change);
  }

  refresh() {
    const scene = this.session.scene;
    const weather = scene ? scene.weather() : { Kind: 0 };
    const faults = scene ? scene.faults().filter((fault) => fault.record === 'weather') : [];
    for (const [field, control] of Object.entries(this.controls)) {
      if (scene) control.set(weather[field]);
      showFault(control, faults.find((fault) => fault.field === field)?.message ?? null);
      const relevant = field === 'Kind' ? Boolean(scene) : Boolean(scene) && control.kinds.includes(weather.Kind);
      for (const input of control.inputs) input.disabled = !relevant;
      control.element.hidden = field !== 'Kind' && !control.kinds.includes(weather.Kind) &&
        !faults.some((fault) => fault.field === field);
    }
  }
}
