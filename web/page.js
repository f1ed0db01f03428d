// The page's script, inlined into the page as a module: it forwards the page's commands
// to the core, calls the core once a frame while the run goes on (and after every
// command), and draws the view the core answers. The run's texts, its pace, the
// buttons' states, the counters and the notes all come from the core; the script keeps
// only the editor's text, the link's format and what it drew last.

const $ = (id) => document.getElementById(id);
const LIMIT_BYTES = 999;          // what a load reads, shown by the editor's byte counter
const ANNOUNCE_EVERY_MS = 1000;   // the live narration while a run goes on
const CHECK_AFTER_MS = 120;       // the check of the editor's text waits for typing to pause
const CONTROL_NAMES = { 9: 'TAB', 10: 'LF', 13: 'CR', 27: 'ESC', 127: 'DEL' };

// Everything the page holds: the module, the core's page object, the machine in the
// editor and the one loaded, the core's last view, the note shown, and what was drawn.
const state = {
  M: null,
  page: 0,
  machine: { bytes: new Uint8Array(0), name: '' },
  loadedBytes: new Uint8Array(0),
  view: null,
  editor: { value: '', rejected: [], typed: true, findings: [], findingsText: '', findingsRejected: [] },
  note: { text: null, changes: -1, core: false },  // the core's note, or the link's until the core's changes
  spoken: { which: null, at: 0 },  // the note read out last, and when
  title: '',
  version: '',
  timer: 0,
  frameRequest: 0,
  checkTimer: 0,
  lastAnnounce: 0,
  drawn: { tape: null, rules: null, marks: null, findings: null },
  // The Tests panel: the test file's bytes (typed text encoded, or a file's or a link's
  // own bytes), its text, the core's last view of it, and the change of it drawn last.
  tests: { bytes: new Uint8Array(0), value: '', typed: true, rejected: [], view: null, timer: 0, frameRequest: 0,
    drawn: -1, restored: false },
};

// Bytes and strings across the module's memory.
function withBytes(bytes, use) {
  const at = state.M._malloc(bytes.length + 1);
  state.M.HEAPU8.set(bytes, at);
  try { return use(at, bytes.length); } finally { state.M._free(at); }
}
function withString(value, use) {
  const size = state.M.lengthBytesUTF8(value) + 1;
  const at = state.M._malloc(size);
  state.M.stringToUTF8(value, at, size);
  try { return use(at); } finally { state.M._free(at); }
}
const text = (at) => state.M.UTF8ToString(at);
const json = (at) => JSON.parse(state.M.UTF8ToString(at));
// The core's last answer whole, zero bytes included.
const answer = (at) => new TextDecoder().decode(state.M.HEAPU8.subarray(at, at + state.M._tw_answer_size(state.page)));
const decode = (bytes) => withBytes(bytes, (at, size) => answer(state.M._tw_decode(state.page, at, size)));
// The core's last answer as bytes.
const answerBytes = (at) => state.M.HEAPU8.slice(at, at + state.M._tw_answer_size(state.page));

// Texts kept across a reload of this page, in the browser's storage, under the page's
// own name; without storage (a browser that refuses it) nothing is kept.
const KEPT_PREFIX = 'tapewright ' + location.pathname + ' ';
function keep(name, value) {
  try { localStorage.setItem(KEPT_PREFIX + name, value); } catch { /* nothing kept */ }
}
function kept(name) {
  try { return localStorage.getItem(KEPT_PREFIX + name); } catch { return null; }
}

// The run: a command, then the frame that shows it; frames go on while the core wants.
function runFrame(announce) {
  state.timer = 0;
  state.frameRequest = 0;
  const view = json(state.M._tw_frame(state.page, performance.now()));
  render(view, announce);
  schedule(view.wake);
}
function schedule(wake) {
  clearTimeout(state.timer);
  cancelAnimationFrame(state.frameRequest);
  state.timer = 0;
  state.frameRequest = 0;
  if (wake === 0) state.frameRequest = requestAnimationFrame(() => runFrame(false));
  else if (wake > 0) state.timer = setTimeout(() => runFrame(false), Math.ceil(wake));
}
function send(name, ...args) {
  state.M['_tw_' + name](state.page, ...args);
  runFrame(true);
}
function sendString(name, value) {
  withString(value, (at) => state.M['_tw_' + name](state.page, at));
  runFrame(true);
}

// Typed text is encoded to code page 932; what it cannot hold is left out, and named.
function encodeText(value) {
  const { M, page } = state;
  withString(value, (at) => M._tw_encode(page, at, M.lengthBytesUTF8(value)));
  const size = M._tw_encoded_size(page);
  const bytes = M.HEAPU8.slice(M._tw_encoded_bytes(page), M._tw_encoded_bytes(page) + size);
  return { bytes, rejected: json(M._tw_encoded_rejected(page)), value };
}
// The editor: what code page 932 cannot hold is marked in its text.
const encodeEditor = () => encodeText($('source').value);
// The findings place their tokens in the bytes decoded, and in the characters of the
// editor that the bytes left out (none for bytes opened from a file).
function checkMachine(bytes, rejected = []) {
  state.editor.findingsText = decode(bytes);
  state.editor.findingsRejected = rejected;
  state.editor.findings = withBytes(bytes, (at, size) => json(state.M._tw_check(state.page, at, size)));
  render(state.view);
}
function editorChanged() {
  const { bytes, rejected, value } = encodeEditor();
  state.machine.bytes = bytes;
  state.editor.value = value;
  state.editor.rejected = rejected;
  state.editor.typed = true;
  clearTimeout(state.checkTimer);
  state.checkTimer = setTimeout(() => { checkMachine(bytes, rejected); testMachine(bytes); }, CHECK_AFTER_MS);
  render(state.view);
}
function showMachineText() {
  // A check still pending for the text typed before would show that text's findings.
  clearTimeout(state.checkTimer);
  state.editor.value = decode(state.machine.bytes);
  state.editor.rejected = [];
  state.editor.typed = false;
  checkMachine(state.machine.bytes);
  testMachine(state.machine.bytes);
}
// Places in the decoded bytes as places in the editor: a CR LF pair of a file stands
// there as one LF, and the characters the machine left out stand there too.
function editorIndex(index, rejected, value) {
  const findingsText = state.editor.findingsText;
  let shifted = index;
  for (let at = findingsText.indexOf('\r\n'); at !== -1 && at < index; at = findingsText.indexOf('\r\n', at + 2)) --shifted;
  for (const at of rejected) if (at <= shifted) shifted += value.codePointAt(at) > 0xffff ? 2 : 1;
  return shifted;
}
function selectFinding(item) {
  const { value } = encodeEditor();
  const rejected = state.editor.findingsRejected;
  const source = $('source');
  source.focus();
  source.setSelectionRange(editorIndex(Number(item.dataset.from), rejected, value),
                           editorIndex(Number(item.dataset.to), rejected, value));
}

// Loading, as the window's open does: display 0 shows the load.
function load() {
  state.loadedBytes = state.machine.bytes.slice();
  withBytes(state.machine.bytes, (at, size) => state.M._tw_load(state.page, at, size));
  runFrame(true);
}
function openFile(file) {
  file.arrayBuffer().then((buffer) => {
    state.machine = { bytes: new Uint8Array(buffer), name: file.name };
    state.title = file.name + ' - tapewright';
    showMachineText();
    load();
  });
}

// Control characters, which no font need have pictures for, show as small badges.
function showText(element, value) {
  element.textContent = '';
  let plain = '';
  for (const ch of value) {
    const code = ch.codePointAt(0);
    if (code < 0x20 || code === 0x7f) {
      if (plain) element.append(plain);
      plain = '';
      const badge = document.createElement('span');
      badge.className = 'ctl';
      badge.textContent = CONTROL_NAMES[code] || '^' + String.fromCharCode(code + 0x40);
      element.append(badge);
    } else {
      plain += ch;
    }
  }
  if (plain) element.append(plain);
}
function setEnabled(id, enabled) { $(id).setAttribute('aria-disabled', enabled ? 'false' : 'true'); }

// What the page shows: the core's view of the run, the editor and the note. It alone
// writes the page.
function render(view, announce = false) {
  state.view = view;
  if (state.title) document.title = state.title;
  $('version').textContent = state.version;
  renderEditor();
  renderWindow(view);
  renderControls(view);
  renderTape(view.tape);
  if (view.rules && view.rules !== state.drawn.rules) {
    state.drawn.rules = view.rules;
    renderRules(view.rules);
  }
  renderRuleMarks(view);
  renderNote(view);
  renderTests(state.tests.view);
  const now = performance.now();
  if (announce || !view.running || now - state.lastAnnounce >= ANNOUNCE_EVERY_MS) {
    state.lastAnnounce = now;
    $('narration-live').textContent = view.narration;
  }
}
function renderWindow(view) {
  showText($('line1'), view.line1);
  showText($('line2'), view.line2);
  showText($('narration'), view.narration);
  showText($('machine'), view.status);
  showText($('narration-en'), view.narrationEn);
  showText($('machine-en'), view.statusEn);
  $('english-lines').hidden = !$('english').checked;
  $('speed').textContent = view.speed;
  for (const radio of document.querySelectorAll('input[name=speed]')) radio.checked = radio.value === view.speedName;
  setEnabled('start', view.buttons.start);
  setEnabled('stop', view.buttons.stop);
  setEnabled('step', view.buttons.step);
}
function renderControls(view) {
  $('counter').textContent = view.counter;
  $('msteps').textContent = view.msteps;
  const timeline = $('timeline');
  timeline.max = String(view.known);
  timeline.value = String(view.display);
  timeline.setAttribute('aria-valuetext', view.place);
  timeline.disabled = !view.loaded;
  setEnabled('back', view.buttons.back);
  setEnabled('prev-mstep', view.buttons.prevMstep);
  setEnabled('next-mstep', view.buttons.nextMstep);
  setEnabled('link', view.loaded);
  setEnabled('export', view.loaded);
}
function renderNote(view) {
  if (view.noteChanges !== state.note.changes) state.note = { text: view.note, changes: view.noteChanges, core: true };
  else if (state.note.core) state.note.text = view.note;  // a note that counts on, a run to a display's
  const note = $('note');
  if (state.note.text === null) {
    note.hidden = true;
  } else {
    note.textContent = state.note.text;
    note.hidden = false;
  }
  speakNote();
}
// A new note is read out at once; one that counts on, once a second, as the narration is.
function speakNote() {
  const text = state.note.text ?? '';
  const which = state.note.core ? state.note.changes : text;
  const live = $('note-live');
  const now = performance.now();
  if (text === live.textContent || (which === state.spoken.which && now - state.spoken.at < ANNOUNCE_EVERY_MS)) return;
  live.textContent = text;
  state.spoken = { which, at: now };
}

// The editor's text when it was not typed, its byte counter, the marks and the note of
// what code page 932 cannot hold, and the findings of the check.
function renderEditor() {
  const { value, rejected, findings } = state.editor;
  if (!state.editor.typed) {
    $('source').value = value;
    state.editor.typed = true;
  }
  const counter = $('bytes');
  counter.textContent = state.machine.bytes.length + ' / ' + LIMIT_BYTES + ' bytes';
  counter.classList.toggle('over', state.machine.bytes.length > LIMIT_BYTES);
  const marksKey = JSON.stringify([value, rejected]);
  if (marksKey !== state.drawn.marks) {
    state.drawn.marks = marksKey;
    renderMarks(value, rejected);
  }
  if (findings !== state.drawn.findings) {
    state.drawn.findings = findings;
    renderFindings(findings);
  }
}
function renderMarks(value, rejected) {
  const marks = $('source-marks');
  marks.textContent = '';
  let from = 0;
  for (const at of rejected) {
    const width = value.codePointAt(at) > 0xffff ? 2 : 1;
    marks.append(value.slice(from, at));
    const mark = document.createElement('mark');
    mark.textContent = value.slice(at, at + width);
    marks.append(mark);
    from = at + width;
  }
  marks.append(value.slice(from) + '\n');
  const note = $('rejected');
  if (rejected.length === 0) {
    note.hidden = true;
  } else {
    const chars = rejected.map((at) => '"' + String.fromCodePoint(value.codePointAt(at)) + '"');
    note.textContent = 'Code page 932 cannot hold ' + chars.join(', ') + ': marked in the text, and left out of the machine.';
    note.hidden = false;
  }
}
function renderFindings(findings) {
  const list = $('findings');
  list.textContent = '';
  for (const finding of findings) {
    const item = document.createElement('li');
    item.textContent = finding.text;
    item.className = finding.error ? 'error' : 'warning';
    item.tabIndex = 0;
    item.dataset.from = finding.from;
    item.dataset.to = finding.to;
    list.append(item);
  }
  $('no-findings').hidden = findings.length !== 0;
}

// The tape as cells, the head under the cell being read and the state above it.
function renderTape(tape) {
  const box = $('tape');
  const key = JSON.stringify([tape.cells, tape.head, tape.state, tape.statePos]);
  if (key !== state.drawn.tape) {
    state.drawn.tape = key;
    box.textContent = '';
    tape.cells.forEach((cell, index) => box.append(tapeCell(cell, index === tape.head ? tape.state : null)));
    const head = box.querySelector('.head');
    if (head) head.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }
  const stateButton = box.querySelector('.state');
  if (stateButton) stateButton.setAttribute('aria-pressed', tape.stateBreak ? 'true' : 'false');
}
function tapeCell(cell, headState) {
  const item = document.createElement('div');
  item.className = 'cell';
  item.setAttribute('role', 'listitem');
  item.setAttribute('lang', 'ja');
  const symbol = document.createElement('span');
  showText(symbol, cell.text);
  item.append(symbol);
  if (headState !== null) {
    item.classList.add('head');
    item.setAttribute('aria-current', 'true');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'state';
    showText(button, headState);
    button.setAttribute('aria-label', 'state ' + headState + ', read here: pause where the machine enters it');
    button.addEventListener('click', () => sendString('toggle_state', headState));
    item.append(button);
  }
  return item;
}

// The rules as a table; the rule being tried and the rule applied last are marked.
function renderRules(rules) {
  const body = $('rules').tBodies[0];
  body.textContent = '';
  for (const rule of rules) {
    const row = document.createElement('tr');
    row.dataset.pos = rule.pos;
    const toggle = document.createElement('td');
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'bp';
    button.textContent = '●';
    button.setAttribute('aria-pressed', 'false');
    button.setAttribute('aria-label', 'pause where the rule at token ' + rule.pos + ' applies');
    toggle.append(button);
    row.append(toggle);
    for (const part of ['state', 'symbol', 'action', 'next']) {
      const cell = document.createElement('td');
      cell.setAttribute('lang', 'ja');
      showText(cell, rule[part]);
      row.append(cell);
    }
    const note = document.createElement('td');
    note.className = 'note';
    note.textContent = rule.notes.join(' ');
    row.append(note);
    row.addEventListener('click', () => send('toggle_rule', rule.pos));
    body.append(row);
  }
}
function renderRuleMarks(view) {
  for (const row of $('rules').tBodies[0].rows) {
    const pos = Number(row.dataset.pos);
    row.classList.toggle('trying', pos === view.trying);
    if (pos === view.applied && view.applied !== 0) row.setAttribute('aria-current', 'true');
    else row.removeAttribute('aria-current');
    row.querySelector('.bp').setAttribute('aria-pressed', view.breakpoints.rules.includes(pos) ? 'true' : 'false');
  }
}

// The Tests panel: the core parses the test file, runs its tests on the rules of the
// machine in the editor a slice at a time in animation frames, and words the results;
// the script hands it the texts, asks for frames while it is busy and draws its view.
function testsFrame() {
  cancelAnimationFrame(state.tests.frameRequest);
  state.tests.frameRequest = 0;
  state.tests.view = json(state.M._tw_tests_frame(state.page, performance.now()));
  render(state.view);
  if (state.tests.view.busy) state.tests.frameRequest = requestAnimationFrame(testsFrame);
}
function testMachine(bytes) {
  withBytes(bytes, (at, size) => state.M._tw_tests_machine(state.page, at, size));
  testsFrame();
}
function sendTests() {
  clearTimeout(state.tests.timer);
  withBytes(state.tests.bytes, (at, size) => state.M._tw_tests_set(state.page, at, size));
  testsFrame();
}
// Typed tests run after a pause in typing, as the check does.
function testsChanged() {
  const { bytes, rejected, value } = encodeText($('tests').value);
  Object.assign(state.tests, { bytes, rejected, value, typed: true });
  keep('tests', value);
  clearTimeout(state.tests.timer);
  state.tests.timer = setTimeout(sendTests, CHECK_AFTER_MS);
  render(state.view);
}
// Tests that were not typed: a file's or a link's bytes, or a text kept from before.
function setTests(bytes, value = decode(bytes), rejected = []) {
  Object.assign(state.tests, { bytes, value, rejected, typed: false });
  keep('tests', value);
  sendTests();
}
function setTestsText(value) {
  const { bytes, rejected } = encodeText(value);
  setTests(bytes, value, rejected);
}
function openTestsFile(file) {
  file.arrayBuffer().then((buffer) => setTests(new Uint8Array(buffer)));
}
function runTestsNow() {
  withBytes(state.tests.bytes, (at, size) => state.M._tw_tests_set(state.page, at, size));
  withBytes(state.machine.bytes, (at, size) => state.M._tw_tests_machine(state.page, at, size));
  clearTimeout(state.tests.timer);
  state.M._tw_tests_run(state.page);
  testsFrame();
}
// A test's machine, the rules and its tape, into the editor and loaded: display 0. The
// rules are the editor's as they stand, typed just now or not.
function loadTest(index) {
  withBytes(state.machine.bytes, (at, size) => state.M._tw_tests_machine(state.page, at, size));
  const bytes = answerBytes(state.M._tw_tests_composed(state.page, index));
  if (bytes.length === 0) return;
  state.machine = { bytes, name: state.machine.name };
  showMachineText();
  load();
}
// At the start: the tests kept from before, else an exercise page's own; a link's come
// after, except on a reload, which keeps what was there.
function startTests() {
  const keptTests = kept('tests');
  const navigation = performance.getEntriesByType('navigation')[0];
  state.tests.restored = keptTests !== null && navigation && navigation.type === 'reload';
  if (keptTests !== null) setTestsText(keptTests);
  else if (TW_PRELOAD && TW_PRELOAD.tests) setTests(fromBase64Url(TW_PRELOAD.tests));
}
// A link's tests, read as far as they can be; returns a note when not all of them could.
function openLinkTests(params) {
  const restored = state.tests.restored;
  state.tests.restored = false;
  if (!params.has('t') || restored) return null;
  const value = params.get('t').replace(/=+$/, '');
  const readable = /^[A-Za-z0-9_-]*/.exec(value)[0];
  // A last group of one character holds no whole byte.
  const whole = readable.length % 4 === 1 ? readable.slice(0, -1) : readable;
  setTests(fromBase64Url(whole));
  if (whole.length === value.length) return null;
  return 'The link\'s tests could not all be read: t holds ' +
    (readable.length < value.length ? 'a character that is no base64url at ' + (readable.length + 1) : 'a last character that holds no byte') +
    '; the tests hold the ' + state.tests.bytes.length + ' bytes before it.';
}

// The panel's view: the exercise's text, the results and errors as --test words them.
function renderTests(view) {
  const { value, rejected } = state.tests;
  if (!state.tests.typed) {
    $('tests').value = value;
    state.tests.typed = true;
  }
  const note = $('tests-rejected');
  note.hidden = rejected.length === 0;
  note.textContent = rejected.length === 0 ? '' : 'Code page 932 cannot hold ' +
    rejected.map((at) => '"' + String.fromCodePoint(value.codePointAt(at)) + '"').join(', ') + ': left out of the tests.';
  if (!view || view.changes === state.tests.drawn) return;
  setEnabled('run-tests', view.buttons.run);
  setEnabled('stop-tests', view.buttons.stop);
  state.tests.drawn = view.changes;
  const exercise = $('exercise');
  exercise.textContent = '';
  for (const line of view.exercise) {
    const paragraph = document.createElement('p');
    showText(paragraph, line);
    exercise.append(paragraph);
  }
  exercise.hidden = view.exercise.length === 0;
  $('tests-summary').textContent = view.summary;
  $('tests-machine-error').textContent = view.machineError || '';
  $('tests-machine-error').hidden = !view.machineError;
  renderTestResults(view);
}
function renderTestResults(view) {
  const list = $('test-results');
  list.setAttribute('aria-busy', view.busy ? 'true' : 'false');
  const items = [...view.errors.map((error) => ({ result: 'error', text: error.text })), ...view.results];
  while (list.children.length > items.length) list.lastElementChild.remove();
  items.forEach((item, index) => {
    let row = list.children[index];
    if (!row) {
      row = document.createElement('li');
      list.append(row);
    }
    const clickable = item.result !== 'error' && !view.machineError;
    const key = JSON.stringify([item.result, item.text, clickable]);
    if (row.dataset.key === key) return;
    row.dataset.key = key;
    row.dataset.result = item.result;
    row.textContent = '';
    const body = document.createElement(clickable ? 'button' : 'span');
    if (clickable) {
      body.type = 'button';
      body.dataset.index = String(index - view.errors.length);
    }
    if (item.result !== 'error') {
      const verdict = document.createElement('span');
      verdict.className = 'verdict';
      verdict.textContent = item.result;
      body.append(verdict, ' ');
    }
    const said = document.createElement('span');
    said.className = 'said';
    showText(said, item.text);
    body.append(said);
    row.append(body);
  });
}

// Links: #m=<base64url of the bytes>&d=<display>&b=<breakpoints>&t=<base64url of the tests>.
function toBase64Url(bytes) {
  let binary = '';
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}
function fromBase64Url(value) {
  const binary = atob(value.replace(/-/g, '+').replace(/_/g, '/'));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}
function breakpointParam() {
  const { rules, states } = state.view.breakpoints;
  const items = rules.map((pos) => 'r' + pos);
  for (const name of states) items.push('s' + toBase64Url(new TextEncoder().encode(name)));
  return items.join('.');
}
function currentLink() {
  // The machine in the editor; the display shown only when that is the machine loaded.
  const { bytes } = state.machine;
  const same = bytes.length === state.loadedBytes.length && bytes.every((b, i) => b === state.loadedBytes[i]);
  let hash = '#m=' + toBase64Url(bytes) + (same ? '&d=' + state.view.display : '');
  const b = breakpointParam();
  if (b) hash += '&b=' + b;
  if (state.tests.bytes.length) hash += '&t=' + toBase64Url(state.tests.bytes);
  return location.href.split('#')[0] + hash;
}
function showLinkNote(message) {
  state.note = { ...state.note, text: message, core: false };
  render(state.view);
}
function copyLink() {
  const link = currentLink();
  history.replaceState(null, '', link);
  const what = link.includes('&d=') ? 'this machine at display ' + state.view.display : 'the machine in the editor';
  const done = () => showLinkNote('The link to ' + what + ' is copied, and in the address bar.');
  if (navigator.clipboard && navigator.clipboard.writeText) {
    navigator.clipboard.writeText(link).then(done, () => showLinkNote('The link is in the address bar: ' + link));
  } else {
    showLinkNote('The link is in the address bar: ' + link);
  }
}
function openLink() {
  const params = new URLSearchParams(location.hash.slice(1));
  const testsNote = openLinkTests(params);
  if (!params.has('m')) {
    if (testsNote) showLinkNote(testsNote);
    return false;
  }
  state.machine = { bytes: fromBase64Url(params.get('m')), name: '' };
  showMachineText();
  load();
  const rules = [];
  const states = [];
  for (const item of (params.get('b') || '').split('.')) {
    if (item[0] === 'r') rules.push(Number(item.slice(1)));
    if (item[0] === 's') states.push(new TextDecoder().decode(fromBase64Url(item.slice(1))));
  }
  withString(rules.join(','), (rulesAt) =>
    withString(states.join('\n'), (statesAt) => state.M._tw_set_breakpoints(state.page, rulesAt, statesAt)));
  if (params.has('d')) state.M._tw_seek(state.page, Number(params.get('d')));
  runFrame(true);
  if (testsNote) showLinkNote(testsNote);
  return true;
}

// Export: the configuration trace, one line per machine step.
function exportTrace() {
  const trace = text(state.M._tw_configurations(state.page));
  const blob = new Blob([trace], { type: 'text/plain;charset=utf-8' });
  const anchor = document.createElement('a');
  anchor.href = URL.createObjectURL(blob);
  anchor.download = (state.machine.name ? state.machine.name.replace(/\.[^.]*$/, '') : 'machine') + '.configs.txt';
  document.body.append(anchor);
  anchor.click();
  anchor.remove();
  setTimeout(() => URL.revokeObjectURL(anchor.href), 1000);
}

function wireEditor() {
  $('load').addEventListener('click', load);
  $('source').addEventListener('input', editorChanged);
  $('source').addEventListener('scroll', () => { $('source-marks').scrollTop = $('source').scrollTop; });
  $('source').addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) { event.preventDefault(); load(); }
  });
  $('open').addEventListener('change', () => { if ($('open').files[0]) openFile($('open').files[0]); });
  $('findings').addEventListener('click', (event) => { const item = event.target.closest('li'); if (item) selectFinding(item); });
  $('findings').addEventListener('keydown', (event) => {
    const item = event.target.closest('li');
    if (item && (event.key === 'Enter' || event.key === ' ')) { event.preventDefault(); selectFinding(item); }
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    const file = event.dataTransfer && event.dataTransfer.files[0];
    if (file) openFile(file);
  });
}
function wireTests() {
  $('tests').addEventListener('input', testsChanged);
  $('run-tests').addEventListener('click', runTestsNow);
  $('stop-tests').addEventListener('click', () => { state.M._tw_tests_stop(state.page); testsFrame(); });
  $('open-tests').addEventListener('change', () => { if ($('open-tests').files[0]) openTestsFile($('open-tests').files[0]); });
  $('test-results').addEventListener('click', (event) => {
    const button = event.target.closest('button[data-index]');
    if (button) loadTest(Number(button.dataset.index));
  });
}
function wireRun() {
  for (const name of ['start', 'stop', 'step', 'back']) $(name).addEventListener('click', () => send(name));
  $('prev-mstep').addEventListener('click', () => send('previous_machine_step'));
  $('next-mstep').addEventListener('click', () => send('next_machine_step'));
  $('link').addEventListener('click', () => { if (state.view.loaded) copyLink(); });
  $('export').addEventListener('click', () => { if (state.view.loaded) exportTrace(); });
  $('timeline').addEventListener('input', () => send('seek', Number($('timeline').value)));
  for (const radio of document.querySelectorAll('input[name=speed]')) {
    radio.addEventListener('change', () => sendString('speed', radio.value));
  }
  $('english').addEventListener('change', () => render(state.view));
  document.addEventListener('keydown', (event) => {
    // Escape stops a run that goes on, wherever the focus is.
    if (event.key === 'Escape' && state.view.running) { event.preventDefault(); send('stop'); return; }
    const target = event.target;
    if (target.closest('textarea, input[type=range], input[type=file], select')) return;
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.key === ' ' && target.closest('button, input, li')) return;
    const keys = {
      ' ': () => send(state.view.running ? 'stop' : 'start'),
      ArrowRight: () => send('step'),
      ArrowLeft: () => send('back'),
      Home: () => send('seek', 0),
      End: () => send('end'),
    };
    if (keys[event.key]) { event.preventDefault(); keys[event.key](); }
  });
}

function startPage() {
  state.M = Module;
  state.page = state.M._tw_page_new();
  state.version = text(state.M._tw_version());
  wireEditor();
  wireRun();
  wireTests();
  runFrame(false);
  startTests();
  if (TW_PRELOAD) {
    state.machine = { bytes: fromBase64Url(TW_PRELOAD.bytes), name: TW_PRELOAD.name };
    showMachineText();
    load();
    if (location.hash) openLink();
  } else if (!openLink()) {
    state.editor.value = 'q0,0,1,q1/q0,1,0,q1/q1,0,R,q0/q1,1,R,q0//q0,0,1';
    state.editor.typed = false;
    render(state.view);
    editorChanged();
  }
  window.addEventListener('hashchange', openLink);
  document.documentElement.dataset.ready = 'true';
}

Module.runtimeReady.then(startPage);
