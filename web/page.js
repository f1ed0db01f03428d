// The page's script, inlined into the page as a module: it forwards the page's commands
// to the core, calls the core once a frame while the run goes on (and after every
// command), and draws the view the core answers. The run's texts, its pace, the
// buttons' states, the counters and the notes all come from the core, and so does every
// word of the page's own, from the core's catalog in the language chosen; the script
// keeps only the editor's text (also across reloads, in the browser's storage), the
// link's format and what it drew last.

const $ = (id) => document.getElementById(id);
const LIMIT_BYTES = 999;          // what a load reads: the byte counter is marked above it
const ANNOUNCE_EVERY_MS = 1000;   // the live narration while a run goes on
const CHECK_AFTER_MS = 120;       // the check of the editor's text waits for typing to pause
const CONTROL_NAMES = { 9: 'TAB', 10: 'LF', 13: 'CR', 27: 'ESC', 127: 'DEL' };
const LARGEST_DISPLAY = 2n ** 64n - 1n;  // a run counts its displays in 64 bits
const DEFAULT_MACHINE = 'q0,0,1,q1/q0,1,0,q1/q1,0,R,q0/q1,1,R,q0//q0,0,1';

// Everything the page holds: the module, the core's page object, the language and its
// labels, the machine in the editor (typed, or bytes opened, with what the check reads
// of the file they came from), the core's last view, the notes shown, and what was
// drawn. A note of the page's own is kept as the calls that say it, so that it speaks
// the language chosen when it is drawn.
const state = {
  M: null,
  page: 0,
  lang: 'en',
  labels: {},
  machine: { bytes: new Uint8Array(0), name: '', typed: true, check: null },
  view: null,
  // cutNote: what a long file opened left out, { file: { bytes, size }, text }, or null.
  editor: { value: '', rejected: [], typed: true, findings: [], findingsText: '', findingsRejected: [], cutNote: null },
  // The core's notes so far, and the page's own message (a link's: the calls that say it)
  // until the core's note changes, with the core's note it stood over, in the language then.
  note: { changes: -1, own: null, over: null, lang: null },
  spoken: { which: null, at: 0 },  // the note read out last, and when
  keptNote: null,  // the call that says a link's machine stands where the kept text was
  title: '',
  version: '',
  timer: 0,
  frameRequest: 0,
  checkTimer: 0,
  lastAnnounce: 0,
  drawn: { lang: null, tape: null, rules: null, marks: null, findings: null, bytes: null, graph: null, diagram: null,
    diagramMarks: null },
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

// The page's own words: labels by key, and texts with arguments composed by the core,
// both in the language chosen. The core chooses it: a link's l, then the one kept, then
// the reader's first language.
function chooseLanguage() {
  const link = new URLSearchParams(location.hash.slice(1)).get('l') || '';
  const reader = (navigator.languages && navigator.languages[0]) || navigator.language || '';
  return withString(link, (l) => withString(kept('lang') || '', (k) =>
    withString(reader, (r) => text(state.M._tw_choose_language(l, k, r)))));
}
function setLanguage(code) {
  withString(code, (at) => state.M._tw_set_language(state.page, at));
  state.lang = code;
  state.labels = json(state.M._tw_labels(state.page));
}
const label = (key) => state.labels[key] ?? key;
// args: { name: value }, a value a string or a number, or an array of them for a list.
function say(key, args = {}) {
  const { M, page } = state;
  withString(key, (at) => M._tw_text_begin(page, at));
  for (const [name, value] of Object.entries(args)) {
    const add = Array.isArray(value) ? M._tw_text_item : M._tw_text_arg;
    for (const item of [].concat(value)) withString(name, (n) => withString(String(item), (v) => add(page, n, v)));
  }
  return text(M._tw_text_end(page));
}
// Sentences of the page's own one after another, as the language writes them.
const sentences = (texts) => texts.reduce((first, then) => say('page.sentences', { first, then }));
// Fills the elements under root that carry keys: data-text their text, data-label their
// accessible name.
function fillLabels(root = document) {
  for (const element of root.querySelectorAll('[data-text]')) element.textContent = label(element.dataset.text);
  for (const element of root.querySelectorAll('[data-label]')) element.setAttribute('aria-label', label(element.dataset.label));
}
// A change of language: the labels, the findings of the editor's text and the Tests
// panel in the new one.
function changeLanguage(code) {
  setLanguage(code);
  clearTimeout(state.checkTimer);
  const cut = state.editor.cutNote;
  if (cut) cut.text = opened(cut.file.bytes, cut.file.size).note;
  checkEditor();
  testsFrame();
}
// The switch: the language is kept, goes into a link already in the address bar, and the
// findings, the rules and the view come again in it.
function switchLanguage(code) {
  keep('lang', code);
  changeLanguage(code);
  const params = new URLSearchParams(location.hash.slice(1));
  if (params.has('l')) {
    params.set('l', code);
    history.replaceState(null, '', '#' + params.toString());
  }
  runFrame(true);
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
// editor that the bytes left out (none for bytes opened from a file). Bytes opened are
// checked as the file they came from (its first bytes and its size), as the tool does.
function checkMachine(bytes, rejected = [], size = bytes.length) {
  state.editor.findingsText = decode(bytes);
  state.editor.findingsRejected = rejected;
  state.editor.findings = withBytes(bytes, (at, n) => json(state.M._tw_check(state.page, at, n, size)));
  render(state.view);
}
function editorChanged() {
  const { bytes, rejected, value } = encodeEditor();
  state.machine = { bytes, name: state.machine.name, typed: true, check: null };
  state.editor.value = value;
  state.editor.rejected = rejected;
  state.editor.typed = true;
  // The underlines belong to the text checked; the new text's come with its check.
  state.editor.findings = [];
  tellEditor();
  keepEditor();
  clearTimeout(state.checkTimer);
  state.checkTimer = setTimeout(() => { checkMachine(bytes, rejected); testMachine(bytes); }, CHECK_AFTER_MS);
  // The core's view says whether the text is the machine loaded.
  runFrame(false);
}
function showMachineText() {
  // A check still pending for the text typed before would show that text's findings.
  clearTimeout(state.checkTimer);
  state.editor.value = decode(state.machine.bytes);
  state.editor.rejected = [];
  state.editor.typed = false;
  tellEditor();
  checkEditor();
  testMachine(state.machine.bytes);
}
function checkEditor() {
  const check = state.machine.check;
  if (check) checkMachine(check.bytes, [], check.size);
  else checkMachine(state.machine.bytes, state.editor.rejected);
}
// The core compares the editor's bytes with the machine loaded: start and step load them.
function tellEditor() {
  withBytes(state.machine.bytes, (at, size) => state.M._tw_set_editor(state.page, at, size));
}
// Bytes opened (a file, a link, an example, the page's own machine): a file of more
// than 999 bytes as a load reads it, with the core's note of what is left out.
const opened = (raw, size) => withBytes(raw, (at, n) => json(state.M._tw_open(state.page, at, n, size)));
function openMachine(raw, size, name) {
  const { bytes, note } = opened(raw, size);
  state.machine = { bytes: Uint8Array.from(bytes), name, typed: false, check: { bytes: raw, size } };
  state.editor.cutNote = note === null ? null : { file: { bytes: raw, size }, text: note };
  if (name) state.title = name + ' - tapewright';
  showMachineText();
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

// Loading, as the window's open does: display 0 shows the load. A load the user asks
// for (load, Ctrl+Enter, open, a drop, an example) hands the keys to start.
function load() {
  withBytes(state.machine.bytes, (at, size) => state.M._tw_load(state.page, at, size));
  runFrame(true);
}
function userLoad() {
  load();
  $('start').focus();
}
// Only what a load can use is read of a file, however large.
function openFile(file) {
  file.slice(0, state.M._tw_load_read_limit()).arrayBuffer().then((buffer) => {
    openMachine(new Uint8Array(buffer), file.size, file.name);
    keepEditor();
    userLoad();
  });
}
// The file saved as UTF-8, as its text in code page 932: what code page 932 cannot
// hold is marked as typed text's is (a byte order mark goes, as a save as Shift_JIS drops it).
function convertFromUtf8() {
  $('source').value = new TextDecoder('utf-8').decode(state.machine.bytes);
  editorChanged();
  $('source').focus();
}

// Control characters, which no font need have pictures for, show as small badges: a
// text as its runs of plain characters and the badges' names between them.
function textPieces(value) {
  const pieces = [];
  let plain = '';
  for (const ch of value) {
    const code = ch.codePointAt(0);
    if (code < 0x20 || code === 0x7f) {
      if (plain) pieces.push({ text: plain, badge: false });
      plain = '';
      pieces.push({ text: CONTROL_NAMES[code] || '^' + String.fromCharCode(code + 0x40), badge: true });
    } else {
      plain += ch;
    }
  }
  if (plain) pieces.push({ text: plain, badge: false });
  return pieces;
}
function showText(element, value, badgeTag = 'span') {
  element.textContent = '';
  for (const piece of textPieces(value)) {
    if (!piece.badge) {
      element.append(piece.text);
      continue;
    }
    const badge = document.createElementNS(element.namespaceURI, badgeTag);
    badge.setAttribute('class', 'ctl');
    badge.textContent = piece.text;
    element.append(badge);
  }
}
function setEnabled(id, enabled) { $(id).setAttribute('aria-disabled', enabled ? 'false' : 'true'); }

// What the page shows: the core's view of the run, the editor and the note. It alone
// writes the page.
function render(view, announce = false) {
  state.view = view;
  if (state.title) document.title = state.title;
  renderLanguage();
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
  if (view.graph && view.graph !== state.drawn.graph) {
    state.drawn.graph = view.graph;
    renderDiagram(view.graph);
  }
  renderDiagramMarks(view.diagram);
  renderNote(view);
  renderEdited(view);
  renderTests(state.tests.view);
  const now = performance.now();
  if (announce || !view.running || now - state.lastAnnounce >= ANNOUNCE_EVERY_MS) {
    state.lastAnnounce = now;
    $('narration-live').textContent = view.narration;
  }
}
// The document's language and every label, when the language changes; the window's
// texts and the English lines carry lang="en", the machine's texts lang="ja", always.
function renderLanguage() {
  if (state.drawn.lang === state.lang) return;
  state.drawn.lang = state.lang;
  document.documentElement.lang = state.lang;
  $('ui-lang').value = state.lang;
  fillLabels();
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
  setEnabled('save-svg', view.loaded);
}
// An edited text that is not the machine loaded is said beside the run.
function renderEdited(view) {
  $('edited').hidden = !view.edited;
}
function renderNote(view) {
  if (view.noteChanges !== state.note.changes) state.note = { changes: view.noteChanges, own: null, over: null, lang: null };
  // A switch of language words the core's note it stood over anew.
  if (state.note.lang !== null && state.note.lang !== state.lang) state.note = { ...state.note, over: view.note, lang: state.lang };
  const { own, over } = state.note;
  const ownText = own === null ? null : sentences(own.map((sayer) => sayer()));
  // The page's message hides the core's note it stood over, but not the one that counts
  // on since (a run to a display's).
  const counted = view.note !== null && view.note !== over;
  const text = ownText === null ? view.note : counted ? sentences([ownText, view.note]) : ownText;
  const note = $('note');
  if (text === null) {
    note.hidden = true;
  } else {
    note.textContent = text;
    note.hidden = false;
  }
  speakNote(text ?? '', ownText);
}
// A new note is read out at once; one that counts on, once a second, as the narration is.
function speakNote(text, ownText) {
  const which = state.note.changes + '\n' + (ownText ?? '');
  const live = $('note-live');
  const now = performance.now();
  if (text === live.textContent || (which === state.spoken.which && now - state.spoken.at < ANNOUNCE_EVERY_MS)) return;
  live.textContent = text;
  state.spoken = { which, at: now };
}

// The editor's text when it was not typed, its byte counter, the marks and the note of
// what code page 932 cannot hold, the underlines and the list of the check's findings,
// the note of what a long file left out, and the text as it prints.
function renderEditor() {
  const { value, rejected, findings } = state.editor;
  if (!state.editor.typed) {
    $('source').value = value;
    state.editor.typed = true;
  }
  const size = state.machine.bytes.length;
  if (state.drawn.bytes !== state.lang + size) {
    state.drawn.bytes = state.lang + size;
    const counter = $('bytes');
    counter.textContent = say('page.editor.bytes', { size });
    counter.classList.toggle('over', size > LIMIT_BYTES);
  }
  // A finding of what the editor does not hold (the rest of a long file) stands at its end.
  const place = (index) => Math.min(value.length, editorIndex(index, state.editor.findingsRejected, value));
  const underlines = findings.map((finding) => ({ from: place(finding.from), to: place(finding.to), error: finding.error }));
  const marksKey = JSON.stringify([value, rejected, underlines, state.lang]);
  if (marksKey !== state.drawn.marks) {
    state.drawn.marks = marksKey;
    renderMarks(value, rejected, underlines);
    showText($('print-source'), value);
  }
  if (findings !== state.drawn.findings) {
    state.drawn.findings = findings;
    renderFindings(findings);
  }
  $('cut-note').hidden = state.editor.cutNote === null;
  $('cut-note').textContent = state.editor.cutNote?.text ?? '';
  renderKeptNote();
}
// Behind the text: a mark on each character code page 932 cannot hold, and an underline
// under the token of each finding (a caret where a finding names no character).
function renderMarks(value, rejected, underlines) {
  const marks = $('source-marks');
  marks.textContent = '';
  const widthAt = (at) => (value.codePointAt(at) > 0xffff ? 2 : 1);
  const rejectedAt = new Set(rejected);
  const cuts = new Set([0, value.length]);
  for (const at of rejected) cuts.add(at).add(at + widthAt(at));
  for (const { from, to } of underlines) cuts.add(from).add(to);
  const points = [...cuts].sort((a, b) => a - b);
  points.forEach((from, i) => {
    for (const line of underlines.filter((u) => u.from === from && u.to === from)) marks.append(findingMark('', line.error, true));
    const to = points[i + 1];
    if (to === undefined) return;
    const under = underlines.filter((u) => u.from <= from && to <= u.to && u.from < u.to);
    const piece = value.slice(from, to);
    if (rejectedAt.has(from)) {
      const mark = document.createElement('mark');
      mark.textContent = piece;
      if (under.length) mark.classList.add('in-finding');
      marks.append(mark);
    } else {
      marks.append(under.length ? findingMark(piece, under.some((u) => u.error), false) : piece);
    }
  });
  marks.append('\n');
  const note = $('rejected');
  if (rejected.length === 0) {
    note.hidden = true;
  } else {
    note.textContent = say('page.editor.rejected', { chars: rejected.map((at) => String.fromCodePoint(value.codePointAt(at))) });
    note.hidden = false;
  }
}
function findingMark(text, error, caret) {
  const mark = document.createElement('span');
  mark.className = 'finding' + (error ? ' error' : '') + (caret ? ' caret' : '');
  mark.textContent = text;
  return mark;
}
function renderFindings(findings) {
  const list = $('findings');
  list.textContent = '';
  for (const finding of findings) {
    const item = document.createElement('li');
    const words = document.createElement('span');
    words.className = 'text';
    words.textContent = finding.text;
    item.append(words);
    item.className = finding.error ? 'error' : 'warning';
    item.tabIndex = 0;
    item.dataset.from = finding.from;
    item.dataset.to = finding.to;
    if (finding.savedAsUtf8) {
      const convert = document.createElement('button');
      convert.type = 'button';
      convert.className = 'convert';
      convert.textContent = label('page.findings.convert');
      item.append(' ', convert);
    }
    list.append(item);
  }
  $('no-findings').hidden = findings.length !== 0;
}

// The tape as cells, the head under the cell being read and the state above it; a head
// off the tape stands on a marked empty cell of its own past the end or before the start.
function renderTape(tape) {
  const box = $('tape');
  const key = JSON.stringify([tape.cells, tape.head, tape.state, tape.statePos, state.lang]);
  if (key !== state.drawn.tape) {
    state.drawn.tape = key;
    box.textContent = '';
    tape.cells.forEach((cell, index) => box.append(tapeCell(cell, index === tape.head ? tape.state : null, tape.off)));
    const head = box.querySelector('.head');
    if (head) head.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }
  const stateButton = box.querySelector('.state');
  if (stateButton) stateButton.setAttribute('aria-pressed', tape.stateBreak ? 'true' : 'false');
}
function tapeCell(cell, headState, off) {
  const item = document.createElement('div');
  item.className = 'cell';
  item.setAttribute('role', 'listitem');
  const symbol = document.createElement('span');
  symbol.setAttribute('lang', 'ja');
  showText(symbol, cell.text);
  item.append(symbol);
  if (cell.off) {
    item.classList.add('off');
    const where = document.createElement('span');
    where.className = 'sr-only';
    where.textContent = off > 0 ? label('page.tape.past_end') : label('page.tape.before_start');
    item.append(where);
  }
  if (headState !== null) {
    item.classList.add('head');
    item.setAttribute('aria-current', 'true');
    item.append(stateButton('state', headState, say('page.tape.state_breakpoint', { state: headState })));
  }
  return item;
}
// A state's breakpoint: a press pauses the run where the machine enters the state.
function stateButton(className, name, label) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = className;
  button.dataset.state = name;
  showText(button, name);
  button.setAttribute('aria-label', label);
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    sendString('toggle_state', name);
  });
  return button;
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
    button.setAttribute('aria-label', say('page.rules.rule_breakpoint', { pos: rule.pos }));
    toggle.append(button);
    row.append(toggle);
    for (const part of ['state', 'symbol', 'action', 'next']) {
      const cell = document.createElement('td');
      cell.setAttribute('lang', 'ja');
      if (part === 'state' || part === 'next') {
        cell.append(stateButton('state-bp', rule[part], say('page.rules.state_breakpoint', { state: rule[part] })));
      } else {
        showText(cell, rule[part]);
      }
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
    for (const button of row.querySelectorAll('.state-bp')) {
      button.setAttribute('aria-pressed', view.breakpoints.states.includes(button.dataset.state) ? 'true' : 'false');
    }
  }
}

// The state diagram: the core's graph of the machine laid out by dagre (bundled into the
// page) and drawn as SVG; the marks of the display shown follow the view.
const SVG_NS = 'http://www.w3.org/2000/svg';
const DIAGRAM = {
  nameFont: '14px monospace', ruleFont: '13px monospace', badgeFont: 'bold 10px sans-serif',
  nameLine: 17, ruleLine: 18, padding: 6, minRadius: 20, halting: 4, bp: 4, emptyWidth: 360, emptyHeight: 40,
  // tight-tree ranks the states about as network-simplex does, in about half its time on
  // a 999-byte machine.
  graph: { rankdir: 'LR', ranker: 'tight-tree', nodesep: 28, ranksep: 60, edgesep: 14, marginx: 16, marginy: 16 },
  // dagre's crossing reduction takes most of its time: a machine with more edges than
  // this is laid out in the order dagre first finds, to be drawn soon after its load.
  reorderUpTo: 40,
};
function svgElement(name, attributes = {}, parent = null) {
  const element = document.createElementNS(SVG_NS, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (parent) parent.append(element);
  return element;
}
// The width of a text as drawn, its badges in their own font.
function textWidth(measure, value, font) {
  let width = 0;
  for (const piece of textPieces(value)) {
    measure.font = piece.badge ? DIAGRAM.badgeFont : font;
    width += measure.measureText(piece.text).width + (piece.badge ? 4 : 0);
  }
  return width;
}
function diagramSizes(graph) {
  const measure = document.createElement('canvas').getContext('2d');
  const radii = graph.states.map((s) => {
    const width = Math.max(...s.lines.map((line) => textWidth(measure, line, DIAGRAM.nameFont)));
    const r = Math.max(DIAGRAM.minRadius, Math.hypot(width, s.lines.length * DIAGRAM.nameLine) / 2 + DIAGRAM.padding);
    return s.halting ? r + DIAGRAM.halting : r;
  });
  const labels = graph.edges.map((edge) => ({
    width: 2 * DIAGRAM.padding + DIAGRAM.bp * 3 +
      Math.max(...edge.rules.map((rule) => textWidth(measure, rule.label, DIAGRAM.ruleFont))),
    height: edge.rules.length * DIAGRAM.ruleLine,
  }));
  return { radii, labels };
}
function layoutDiagram(graph, sizes) {
  const g = new dagre.graphlib.Graph();
  g.setGraph({ ...DIAGRAM.graph });
  g.setDefaultEdgeLabel(() => ({}));
  graph.states.forEach((_, i) => g.setNode('s' + i, { width: 2 * sizes.radii[i], height: 2 * sizes.radii[i] }));
  if (graph.start >= 0) {
    g.setNode('start', { width: 1, height: 1 });
    g.setEdge('start', 's' + graph.start, { width: 0, height: 0, minlen: 1 });
  }
  graph.edges.forEach((edge, i) => g.setEdge('s' + edge.from, 's' + edge.to, { ...sizes.labels[i], labelpos: 'c' }));
  dagre.layout(g, { disableOptimalOrderHeuristic: graph.edges.length > DIAGRAM.reorderUpTo });
  return g;
}
// The layout's code runs for the first time on a graph of no machine, while the page is
// idle after it opens, so that the first machine loaded is laid out by compiled code.
function warmLayout() {
  const states = Array.from({ length: 16 }, (_, i) => ({ lines: ['q' + i], halting: i === 15 }));
  const edges = states.flatMap((_, i) => [[i, (i + 1) % 16], [i, (i + 5) % 16], [i, i]])
    .map(([from, to]) => ({ from, to, rules: [{ label: '0 \u2192 R' }, { label: '1 \u2192 L' }] }));
  const graph = { states, edges, start: 0 };
  layoutDiagram(graph, diagramSizes(graph));
}
// An edge's points with its ends on the circles of its nodes (dagre ends them on boxes).
function onCircles(points, from, to) {
  const touch = (node, toward) => {
    const dx = toward.x - node.x;
    const dy = toward.y - node.y;
    const length = Math.hypot(dx, dy) || 1;
    return { x: node.x + (dx / length) * node.r, y: node.y + (dy / length) * node.r, far: length > node.r + 1 };
  };
  const out = points.slice(1, -1);
  const first = touch(from, points[0]);
  const last = touch(to, points[points.length - 1]);
  if (first.far) out.unshift(points[0]);
  if (last.far) out.push(points[points.length - 1]);
  return [first, ...out, last];
}
// A smooth path through points (a uniform B-spline that begins and ends on them).
function splinePath(points) {
  const f = (v) => v.toFixed(1);
  if (points.length < 3) return 'M' + points.map((p) => f(p.x) + ',' + f(p.y)).join('L');
  let d = 'M' + f(points[0].x) + ',' + f(points[0].y);
  const p = [points[0], ...points, points[points.length - 1]];
  for (let i = 1; i + 2 < p.length; i++) {
    const [a, b, c] = [p[i - 1], p[i], p[i + 1]];
    if (i === 1) d += 'L' + f((5 * a.x + b.x) / 6) + ',' + f((5 * a.y + b.y) / 6);
    d += 'C' + f((2 * a.x + b.x) / 3) + ',' + f((2 * a.y + b.y) / 3) + ' ' + f((a.x + 2 * b.x) / 3) + ',' +
      f((a.y + 2 * b.y) / 3) + ' ' + f((a.x + 4 * b.x + c.x) / 6) + ',' + f((a.y + 4 * b.y + c.y) / 6);
  }
  const [a, b] = [p[p.length - 3], p[p.length - 2]];
  d += 'C' + f((2 * a.x + b.x) / 3) + ',' + f((2 * a.y + b.y) / 3) + ' ' + f((a.x + 2 * b.x) / 3) + ',' +
    f((a.y + 2 * b.y) / 3) + ' ' + f(b.x) + ',' + f(b.y);
  return d;
}
function drawState(parent, s, i, at, r) {
  const node = svgElement('g', { class: 'state', 'data-index': i }, parent);
  node.setAttribute('data-state', s.name);
  svgElement('circle', { cx: at.x, cy: at.y, r }, node);
  if (s.halting) svgElement('circle', { cx: at.x, cy: at.y, r: r - DIAGRAM.halting }, node);
  svgElement('circle', { class: 'bp', cx: at.x - r * 0.7, cy: at.y - r * 0.7, r: DIAGRAM.bp }, node);
  const top = at.y - ((s.lines.length - 1) * DIAGRAM.nameLine) / 2;
  s.lines.forEach((line, k) => {
    const text = svgElement('text', { x: at.x, y: top + k * DIAGRAM.nameLine, 'dominant-baseline': 'central' }, node);
    showText(text, line, 'tspan');
  });
  return node;
}
// A rule from a state to itself: a loop out of the circle to the label that dagre placed
// beside it, and back.
function loopPath(node, label) {
  const f = (v) => v.toFixed(1);
  const dx = label.x - node.x;
  const dy = label.y - node.y;
  const length = Math.hypot(dx, dy) || 1;
  const [ux, uy] = [dx / length, dy / length];
  const half = Math.min(Math.abs(label.width / 2 / (ux || 1e-9)), Math.abs(label.height / 2 / (uy || 1e-9)));
  const reach = Math.max(24, (length - node.r - half + 4) / 0.75);
  const side = (turn) => {
    const [cx, cy] = [ux * Math.cos(turn) - uy * Math.sin(turn), ux * Math.sin(turn) + uy * Math.cos(turn)];
    return { x: node.x + cx * node.r, y: node.y + cy * node.r, cx: node.x + cx * (node.r + reach), cy: node.y + cy * (node.r + reach) };
  };
  const [out, back] = [side(-0.75), side(0.75)];
  return `M${f(out.x)},${f(out.y)}C${f(out.cx)},${f(out.cy)} ${f(back.cx)},${f(back.cy)} ${f(back.x)},${f(back.y)}`;
}
function drawEdge(parent, edge, layout, ends) {
  const group = svgElement('g', { class: 'edge' + (edge.rules.every((rule) => rule.neverApplies) ? ' never' : ''),
    'data-from': edge.from, 'data-to': edge.to }, parent);
  const d = edge.from === edge.to ? loopPath(ends.from, layout) : splinePath(onCircles(layout.points, ends.from, ends.to));
  svgElement('path', { d, 'marker-end': 'url(#tw-arrowhead)' }, group);
  const rules = [];
  const left = layout.x - layout.width / 2;
  const top = layout.y - layout.height / 2;
  edge.rules.forEach((rule, k) => {
    const line = svgElement('g', { class: 'rule' + (rule.neverApplies ? ' never' : ''), 'data-rule': rule.rule, 'data-pos': rule.pos }, group);
    const y = top + k * DIAGRAM.ruleLine;
    svgElement('rect', { x: left, y, width: layout.width, height: DIAGRAM.ruleLine, rx: 3 }, line);
    svgElement('circle', { class: 'bp', cx: left + DIAGRAM.padding, cy: y + DIAGRAM.ruleLine / 2, r: DIAGRAM.bp }, line);
    const text = svgElement('text', { x: left + DIAGRAM.padding + DIAGRAM.bp * 3, y: y + DIAGRAM.ruleLine / 2, 'dominant-baseline': 'central' }, line);
    showText(text, rule.label, 'tspan');
    rules.push({ number: rule.rule, line });
  });
  return { group, rules };
}
function renderDiagram(graph) {
  const began = performance.now();
  const box = $('diagram');
  box.textContent = '';
  const sizes = diagramSizes(graph);
  const g = layoutDiagram(graph, sizes);
  // A machine without a state draws its summary alone.
  const empty = graph.states.length === 0;
  const width = empty ? DIAGRAM.emptyWidth : Math.ceil(g.graph().width);
  const height = empty ? DIAGRAM.emptyHeight : Math.ceil(g.graph().height);
  const svg = svgElement('svg', { class: 'tw-diagram', role: 'img', width, height, viewBox: `0 0 ${width} ${height}`,
    'aria-labelledby': 'diagram-svg-title diagram-svg-desc' });
  svgElement('title', { id: 'diagram-svg-title' }, svg).textContent = $('diagram-title').textContent;
  svgElement('desc', { id: 'diagram-svg-desc' }, svg).textContent = graph.summary;
  if (empty) svgElement('text', { x: DIAGRAM.padding * 2, y: height / 2, 'dominant-baseline': 'central' }, svg).textContent = graph.summary;
  const marker = svgElement('marker', { id: 'tw-arrowhead', viewBox: '0 0 10 10', refX: 9, refY: 5, markerWidth: 8,
    markerHeight: 8, markerUnits: 'userSpaceOnUse', orient: 'auto' }, svgElement('defs', {}, svg));
  svgElement('path', { class: 'arrowhead', d: 'M0,0L10,5L0,10z' }, marker);
  const at = (name) => ({ ...g.node(name), r: name === 'start' ? 0 : sizes.radii[Number(name.slice(1))] });
  const edges = svgElement('g', { class: 'edges', lang: 'ja' }, svg);
  if (graph.start >= 0) {
    const start = svgElement('g', { class: 'edge start' }, edges);
    const points = onCircles(g.edge('start', 's' + graph.start).points, at('start'), at('s' + graph.start));
    svgElement('path', { d: splinePath(points), 'marker-end': 'url(#tw-arrowhead)' }, start);
  }
  const drawn = graph.edges.map((edge) =>
    drawEdge(edges, edge, g.edge('s' + edge.from, 's' + edge.to), { from: at('s' + edge.from), to: at('s' + edge.to) }));
  const states = svgElement('g', { class: 'states', lang: 'ja' }, svg);
  const nodes = graph.states.map((s, i) => drawState(states, s, i, g.node('s' + i), sizes.radii[i]));
  box.append(svg);
  state.drawn.diagram = { nodes, edges: drawn };
  state.drawn.diagramMarks = null;
  // For the benchmarks: the time from the graph's arrival to the drawing made.
  performance.measure('tapewright diagram', { start: began });
}
function renderDiagramMarks(marks) {
  const drawn = state.drawn.diagram;
  const key = JSON.stringify(marks);
  if (!drawn || key === state.drawn.diagramMarks) return;
  state.drawn.diagramMarks = key;
  drawn.nodes.forEach((node, i) => {
    node.classList.toggle('current', i === marks.current);
    node.classList.toggle('breakpoint', marks.breakStates.includes(i));
  });
  for (const edge of drawn.edges) {
    let trying = false;
    let applied = false;
    for (const { number, line } of edge.rules) {
      line.classList.toggle('trying', number === marks.trying);
      line.classList.toggle('applied', number === marks.applied);
      line.classList.toggle('breakpoint', marks.breakRules.includes(number));
      trying = trying || number === marks.trying;
      applied = applied || number === marks.applied;
    }
    edge.group.classList.toggle('trying', trying);
    edge.group.classList.toggle('applied', applied);
  }
}
function clickDiagram(event) {
  const rule = event.target.closest('.rule');
  const node = event.target.closest('.state');
  if (rule) send('toggle_rule', Number(rule.dataset.pos));
  else if (node) send('toggle_graph_state', Number(node.dataset.index));
}
// The diagram as a file of its own: its look inline, and no attribute XML cannot hold.
function saveDiagram() {
  const svg = $('diagram').querySelector('svg');
  if (!svg) return;
  const copy = svg.cloneNode(true);
  const style = svgElement('style');
  style.textContent = $('diagram-style').textContent;
  copy.prepend(style);
  for (const element of copy.querySelectorAll('[data-state]')) {
    if (/[\x00-\x08\x0b\x0c\x0e-\x1f]/.test(element.dataset.state)) element.removeAttribute('data-state');
  }
  const text = '<?xml version="1.0" encoding="UTF-8"?>\n' + new XMLSerializer().serializeToString(copy) + '\n';
  download(new Blob([text], { type: 'image/svg+xml' }), machineFileName() + '.diagram.svg');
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
  state.machine = { bytes, name: state.machine.name, typed: false, check: null };
  state.editor.cutNote = null;
  showMachineText();
  keepEditor();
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
// A link's tests, read as far as they can be; returns a note (the call that says it)
// when not all of them could.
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
  const size = state.tests.bytes.length;
  const at = readable.length + 1;
  return readable.length < value.length ? () => say('page.link.tests_bad_character', { at, size })
    : () => say('page.link.tests_bad_end', { size });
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
  note.textContent = rejected.length === 0 ? ''
    : say('page.tests.rejected', { chars: rejected.map((at) => String.fromCodePoint(value.codePointAt(at))) });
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
    const key = JSON.stringify([item.result, item.verdict, item.text, clickable]);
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
      verdict.textContent = item.verdict;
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
// The bytes of a base64url text (padding allowed), or null when it is none.
function fromBase64Url(value) {
  const bare = value.replace(/=+$/, '');
  if (!/^[A-Za-z0-9_-]*$/.test(bare) || bare.length % 4 === 1) return null;
  const binary = atob(bare.replace(/-/g, '+').replace(/_/g, '/'));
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
  let hash = '#m=' + toBase64Url(bytes) + (state.view.edited ? '' : '&d=' + state.view.display);
  const b = breakpointParam();
  if (b) hash += '&b=' + b;
  if (state.tests.bytes.length) hash += '&t=' + toBase64Url(state.tests.bytes);
  return location.href.split('#')[0] + hash + '&l=' + state.lang;
}
// The link's notes, each a call that says it.
function showLinkNote(...said) {
  state.note = { ...state.note, own: said, over: state.view.note, lang: state.lang };
  render(state.view);
}
function copyLink() {
  const link = currentLink();
  history.replaceState(null, '', link);
  const { display } = state.view;
  const done = () => showLinkNote(link.includes('&d=') ? () => say('page.link.copied_display', { display })
    : () => label('page.link.copied_machine'));
  const addressBar = () => showLinkNote(() => say('page.link.in_address_bar', { link }));
  if (navigator.clipboard && navigator.clipboard.writeText) {
    navigator.clipboard.writeText(link).then(done, addressBar);
  } else {
    addressBar();
  }
}
// A link's language, when it names one, is the page's as long as the link is open.
function openLinkLanguage(params) {
  if (!params.has('l')) return;
  const code = chooseLanguage();
  if (code !== state.lang) changeLanguage(code);
}
// What a link holds, each part read on its own: the machine (null when the link has
// none, or one that is no base64url), the display, the breakpoints, and a note for
// each part that could not be read; its tests are read when it is opened.
function readLink(hash) {
  const params = new URLSearchParams(hash.replace(/^#/, ''));
  const link = { params, hasMachine: params.has('m'), machine: null, display: null, rules: [], states: [], problems: [] };
  if (link.hasMachine) {
    link.machine = fromBase64Url(params.get('m'));
    if (!link.machine) link.problems.push(() => label('page.link.machine_unread'));
  }
  // Without a machine the display and the breakpoints have nothing to name.
  if (!link.machine) return link;
  if (params.has('d')) {
    const d = params.get('d');
    if (!/^[0-9]+$/.test(d)) {
      link.problems.push(() => say('page.link.display_unread', { d }));
    } else if (BigInt(d) > LARGEST_DISPLAY) {
      link.problems.push(() => say('page.link.display_huge', { d }));
      link.display = Number(LARGEST_DISPLAY);
    } else {
      link.display = Number(d);
    }
  }
  const unread = [];
  for (const item of (params.get('b') || '').split('.').filter(Boolean)) {
    const name = item[0] === 's' ? fromBase64Url(item.slice(1)) : null;
    if (/^r[0-9]{1,9}$/.test(item)) link.rules.push(Number(item.slice(1)));
    else if (name && name.length > 0 && utf8Text(name) !== null) link.states.push(utf8Text(name));
    else unread.push(item);
  }
  if (unread.length) link.problems.push(() => say('page.link.breakpoints_unread', { items: unread.join(', ') }));
  return link;
}
function utf8Text(bytes) {
  try { return new TextDecoder('utf-8', { fatal: true }).decode(bytes); } catch { return null; }
}
// Opens a link's tests, and its machine with its breakpoints at its display; a machine
// that cannot be read changes nothing.
function openLink(link) {
  const testsNote = openLinkTests(link.params);
  if (testsNote) link.problems.push(testsNote);
  if (!link.machine) return;
  openMachine(link.machine, link.machine.length, '');
  load();
  withString(link.rules.join(','), (rulesAt) =>
    withString(link.states.join('\n'), (statesAt) => state.M._tw_set_breakpoints(state.page, rulesAt, statesAt)));
  if (link.display !== null) state.M._tw_seek(state.page, link.display);
}
// What could not be read of a link goes into the note, after the frame of the load.
function tellLink(link) {
  runFrame(true);
  if (link.problems.length) showLinkNote(...link.problems);
}
// A link pasted into the address bar of the open page; one with neither a machine nor
// tests is no link, though its language is the page's.
function linkChanged() {
  const link = readLink(location.hash);
  openLinkLanguage(link.params);
  if (!link.hasMachine && !link.params.has('t')) {
    runFrame(true);
    return;
  }
  openLink(link);
  tellLink(link);
}

// Downloads: a file's name after the machine's, and the blob given to the browser.
const machineFileName = () => (state.machine.name ? state.machine.name.replace(/\.[^.]*$/, '') : 'machine');
function download(blob, name) {
  const anchor = document.createElement('a');
  anchor.href = URL.createObjectURL(blob);
  anchor.download = name;
  document.body.append(anchor);
  anchor.click();
  anchor.remove();
  setTimeout(() => URL.revokeObjectURL(anchor.href), 1000);
}
// Export: the configuration trace, one line per rule application.
function exportTrace() {
  const trace = text(state.M._tw_configurations(state.page));
  download(new Blob([trace], { type: 'text/plain;charset=utf-8' }), machineFileName() + '.configs.txt');
}

// The editor's text is kept as typed, or as the bytes of what was opened (which may
// hold bytes no typed text can), with the file's name.
function keepEditor() {
  const { bytes, name, typed } = state.machine;
  keep('source', JSON.stringify(typed ? { text: state.editor.value, name } : { bytes: toBase64Url(bytes), name }));
  state.keptNote = null;
}
function keptEditor() {
  try {
    const value = JSON.parse(kept('source'));
    if (typeof value.text === 'string') return value;
    if (typeof value.bytes === 'string' && fromBase64Url(value.bytes)) return value;
  } catch {
    // Nothing kept, or nothing this page wrote.
  }
  return null;
}
// Puts a kept text (or the page's first machine) into the editor, without keeping it anew.
function showKept(value) {
  state.title = value.name ? value.name + ' - tapewright' : '';
  if (typeof value.bytes === 'string') {
    const bytes = fromBase64Url(value.bytes);
    openMachine(bytes, bytes.length, value.name || '');
    return;
  }
  $('source').value = value.text;
  const { bytes, rejected, value: shown } = encodeEditor();
  state.machine = { bytes, name: value.name || '', typed: true, check: null };
  state.editor = { ...state.editor, value: shown, rejected, typed: true, cutNote: null };
  tellEditor();
  checkMachine(bytes, rejected);
}
// A link's machine, or a page's own, stands in the editor where a different kept text
// was: the note (what, the call that says it) says so and brings the kept text back (and
// the address bar loses the link).
function noteKeptText(what) {
  const value = keptEditor();
  if (!value) return;
  const same = typeof value.text === 'string' ? value.text === state.editor.value
    : toBase64Url(state.machine.bytes) === value.bytes;
  if (!same) state.keptNote = what;
}
function restoreKept() {
  const value = keptEditor();
  if (!value) return;
  history.replaceState(null, '', location.pathname + location.search);
  state.keptNote = null;
  showKept(value);
  userLoad();
}
function renderKeptNote() {
  $('kept-note').hidden = state.keptNote === null;
  $('kept-text').textContent = state.keptNote ? state.keptNote() : '';
}

// The examples, built into the page: a press opens one as a file.
function wireExamples() {
  const list = $('example-list');
  for (const { name, hex } of TW_EXAMPLES) {
    const button = document.createElement('button');
    button.type = 'button';
    // A file's name, written as it is in any language.
    button.translate = false;
    button.textContent = name;
    button.addEventListener('click', () => {
      const bytes = Uint8Array.from(hex.match(/../g) ?? [], (pair) => parseInt(pair, 16));
      $('examples').open = false;
      openMachine(bytes, bytes.length, name);
      keepEditor();
      userLoad();
    });
    const item = document.createElement('li');
    item.append(button);
    list.append(item);
  }
}

function wireEditor() {
  $('load').addEventListener('click', userLoad);
  $('source').addEventListener('input', editorChanged);
  $('source').addEventListener('scroll', () => { $('source-marks').scrollTop = $('source').scrollTop; });
  $('source').addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) { event.preventDefault(); userLoad(); }
  });
  $('open').addEventListener('change', () => { if ($('open').files[0]) openFile($('open').files[0]); });
  $('restore-kept').addEventListener('click', restoreKept);
  $('findings').addEventListener('click', (event) => {
    if (event.target.closest('.convert')) { convertFromUtf8(); return; }
    const item = event.target.closest('li');
    if (item) selectFinding(item);
  });
  $('findings').addEventListener('keydown', (event) => {
    const item = event.target.closest('li');
    if (event.target.closest('.convert')) return;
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
  $('diagram').addEventListener('click', clickDiagram);
  $('save-svg').addEventListener('click', () => { if (state.view.loaded) saveDiagram(); });
  $('timeline').addEventListener('input', () => send('seek', Number($('timeline').value)));
  for (const radio of document.querySelectorAll('input[name=speed]')) {
    radio.addEventListener('change', () => sendString('speed', radio.value));
  }
  $('english').addEventListener('change', () => render(state.view));
  $('ui-lang').addEventListener('change', () => switchLanguage($('ui-lang').value));
  document.addEventListener('keydown', (event) => {
    // Escape stops a run that goes on, wherever the focus is.
    if (event.key === 'Escape' && state.view.running) { event.preventDefault(); send('stop'); return; }
    const target = event.target;
    if (target.closest('textarea, input[type=range], input[type=file], select')) return;
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.key === ' ' && target.closest('button, input, li, summary')) return;
    // In the speed group the arrow keys choose the speed, as in any group of radio buttons.
    if (event.key.startsWith('Arrow') && target.matches('input[type=radio]')) return;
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

// The page opens with a machine loaded: the page's own (tapewright-trace --html), else a
// link's, else the text kept from the last visit, else a first example. A link's or the
// page's own machine wins over the kept text, which the note can bring back.
function startPage() {
  state.M = Module;
  state.page = state.M._tw_page_new();
  state.version = text(state.M._tw_version());
  setLanguage(chooseLanguage());
  wireEditor();
  wireExamples();
  wireRun();
  wireTests();
  runFrame(false);
  startTests();
  const link = readLink(location.hash);
  if (TW_PRELOAD) {
    showKept({ bytes: TW_PRELOAD.bytes, name: TW_PRELOAD.name });
    load();
  }
  openLink(link);
  if (!link.machine && !TW_PRELOAD) {
    showKept(keptEditor() ?? { text: DEFAULT_MACHINE });
    load();
  }
  if (link.machine) noteKeptText(() => label('page.kept.link'));
  else if (TW_PRELOAD) noteKeptText(() => label('page.kept.page'));
  tellLink(link);
  window.addEventListener('hashchange', linkChanged);
  render(state.view);
  document.documentElement.dataset.ready = 'true';
  if (!state.drawn.graph) requestIdleCallback(warmLayout);
}

Module.runtimeReady.then(startPage);
