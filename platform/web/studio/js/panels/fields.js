// Record field controls: a label in the user's words, a hint, and either a
// slider with a number box, a check box or a choice. A change goes to
// apply(value); if that throws, the control shows the reason and goes back
// to the record's value. The number box takes what its slider takes and
// refuses anything else with the field's name and range. A value the
// record already holds and an export needs mended is shown with
// showFault(text).

export function numberField({ name, label, hint, min, max, step = 1, format }) {
  const field = element('label', 'field');
  const title = element('span', 'label');
  title.textContent = label + ' ';
  const shown = element('output');
  const slider = Object.assign(document.createElement('input'), { type: 'range', min, max, step });
  const box = Object.assign(document.createElement('input'), { type: 'number', step });
  field.append(title, shown, slider, box, hintOf(hint), element('div', 'refusal'));
  const control = {
    element: field,
    set(value) {
      slider.value = String(value);
      box.value = String(value);
      shown.textContent = format ? format(value) : '';
    },
    onChange(apply) {
      slider.addEventListener('input', () => attempt(control, apply, Number(slider.value)));
      box.addEventListener('change', () => attempt(control, (value) => {
        if (!Number.isInteger(value)) throw new Error(`${name}: "${box.value}" is not a whole number (${min} to ${max})`);
        if (value < min || value > max) throw new Error(`${name}: ${value} is out of range (${min} to ${max})`);
        apply(value);
      }, box.value.trim() === '' ? NaN : Number(box.value)));
    },
    inputs: [slider, box],
  };
  return control;
}

export function checkField({ label, hint }) {
  const field = element('label', 'field check');
  const box = Object.assign(document.createElement('input'), { type: 'checkbox' });
  const title = element('span', 'label');
  title.textContent = ' ' + label;
  field.append(box, title, hintOf(hint), element('div', 'refusal'));
  const control = {
    element: field,
    set(value) { box.checked = Boolean(value); },
    onChange(apply) { box.addEventListener('change', () => attempt(control, apply, box.checked ? 1 : 0)); },
    inputs: [box],
  };
  return control;
}

export function choiceField({ label, hint, choices }) {
  const field = element('label', 'field');
  const title = element('span', 'label');
  title.textContent = label + ' ';
  const select = document.createElement('select');
  for (const [value, text] of choices) select.append(new Option(text, String(value)));
  field.append(title, select, hintOf(hint), element('div', 'refusal'));
  const control = {
    element: field,
    set(value) { select.value = String(value); },
    onChange(apply) { select.addEventListener('change', () => attempt(control, apply, Number(select.value))); },
    inputs: [select],
  };
  return control;
}

// Marks a control with the fault of the value its record holds (text), or
// clears such a mark (null); a refusal of a value just typed is left alone.
export function showFault(control, text) {
  const refusal = control.element.querySelector('.refusal');
  if (text) {
    control.element.classList.add('refused');
    control.element.dataset.fault = 'record';
    refusal.textContent = text;
  } else if (control.element.dataset.fault === 'record') {
    control.element.classList.remove('refused');
    delete control.element.dataset.fault;
    refusal.textContent = '';
  }
}

function attempt(control, apply, value) {
  const refusal = control.element.querySelector('.refusal');
  try {
    apply(value);
    control.element.classList.remove('refused');
    delete control.element.dataset.fault;
    refusal.textContent = '';
  } catch (error) {
    control.element.classList.add('refused');
    delete control.element.dataset.fault;
    refusal.textContent = error.message;
    control.revert?.();
  }
}

function hintOf(text) {
  const hint = element('small');
  hint.textContent = text;
  return hint;
}

function element(tag, className) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  return node;
}
