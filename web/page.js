// The live page: readings and alarms every second from state.json, plots from history.json.
'use strict';

const TEXTS = {
  en: {
    readings: 'Readings', reading: 'Reading', value: 'Value', alarm: 'Alarm', history: 'History',
    guard: 'Thermal guard', setting: 'Last voltage setting',
    temperatures: 'Temperatures', voltages: 'Voltages', fans: 'Fan speeds',
    ranges: { '5m': '5 min', '1h': '1 h', '24h': '24 h' },
    ok: 'ok', alarmWord: 'alarm',
    kinds: { high: 'above', low: 'below', stopped: 'stopped, below', deviation: 'outside' },
    simulated: 'simulated board', lastReading: 'Last reading', noReading: 'No reading yet',
    lost: 'Lost contact with the server; retrying…', unknown: 'unknown',
    ago: s => `${s} s ago`, staleTitle: 'no new readings',
    guardOn: (t, s) => `on: restores the default CPU voltage after ${t} for ${s} s`, guardOff: 'off',
    noAction: 'no action yet', restored: 'restored the default CPU voltage', failed: 'could not restore the default CPU voltage',
    lastAction: 'last action', none: 'none', rails: { cpu: 'CPU', memory: 'memory', chipset: 'chipset' },
    defaultValue: 'default', now: 'now', min: 'min', max: 'max', noData: 'no data in this range',
    alarmCount: n => (n === 1 ? '1 alarm' : `${n} alarms`), noAlarm: 'No alarm', colon: ': ', listSep: ', ',
    over: range => `Min and max over the last ${range}`, since: (time, range) => `Since ${time}: min and max over that part of the last ${range}`,
    deviation: name => `${name}, % from nominal`, started: 'start',
    profile: 'Voltage profile', journaled: 'last journaled', clauseSep: '; ',
    sources: { menu: 'menu', sorvanectl: 'sorvanectl', guard: 'thermal guard', profile: 'profile', start: 'start' },
  },
  zh: {
    readings: '读数', reading: '项目', value: '数值', alarm: '报警状态', history: '历史曲线',
    guard: '过热保护', setting: '上次电压设置',
    temperatures: '温度', voltages: '电压', fans: '风扇转速',
    ranges: { '5m': '5 分钟', '1h': '1 小时', '24h': '24 小时' },
    ok: '正常', alarmWord: '报警',
    kinds: { high: '高于', low: '低于', stopped: '停转，低于', deviation: '超出' },
    simulated: '模拟', lastReading: '最后读数', noReading: '尚无读数',
    lost: '与服务器失去联系，正在重试…', unknown: '未知',
    ago: s => `${s} 秒前`, staleTitle: '无新读数',
    guardOn: (t, s) => `开启：达到 ${t} 持续 ${s} 秒时恢复默认CPU电压`, guardOff: '关闭',
    noAction: '尚无动作', restored: '已恢复默认CPU电压', failed: '未能恢复默认CPU电压',
    lastAction: '上次动作', none: '无', rails: { cpu: 'CPU', memory: '内存', chipset: '芯片组' },
    defaultValue: '默认', now: '当前', min: '最小', max: '最大', noData: '此时段无数据',
    alarmCount: n => `${n} 项报警`, noAlarm: '无报警', colon: '：', listSep: '、',
    over: range => `最小值与最大值：最近 ${range}`, since: (time, range) => `自 ${time} 起：最近 ${range} 中这一段的最小值与最大值`,
    deviation: name => `${name}，偏离标称值 %`, started: '开始',
    profile: '电压配置', journaled: '调压记录最后一条', clauseSep: '；',
    sources: { menu: '菜单', sorvanectl: 'sorvanectl', guard: '过热保护', profile: '配置', start: '启动' },
  },
};

const LANG = (navigator.languages?.[0] || navigator.language || '').toLowerCase().startsWith('zh') ? 'zh' : 'en';
const T = TEXTS[LANG];
const RANGE_SECONDS = { '5m': 300, '1h': 3600, '24h': 86400 };
const DEFAULT_RANGE = '5m';
// A history point for each pixel of the plots' width, within these bounds: more would be drawn on
// top of each other, at the cost of the phone's processor and of the transfer.
const MIN_POINTS = 120;
const MAX_POINTS = 600;
const REFRESH_MS = 1000;
const TIMEOUT_MS = 3000;
const HISTORY_EVERY_MS = 60000; // at least; a whole step when that is longer
// Readings that have not moved on for this long (six of the server's 500 ms ticks) are stale.
const STALE_AFTER_MS = 3000;
// A number and its unit stay on one line.
const NBSP = '\u00a0';
const SENSOR = {
  cpuTemp: '/lpc/sorvane/temperature/0', systemTemp: '/lpc/sorvane/temperature/1',
  cpuVolts: '/lpc/sorvane/voltage/0', memoryVolts: '/lpc/sorvane/voltage/1',
  v12Volts: '/lpc/sorvane/voltage/2', chipsetVolts: '/lpc/sorvane/voltage/3',
  cpuFan: '/lpc/sorvane/fan/0', systemFan: '/lpc/sorvane/fan/1',
};
// One colour per sensor wherever it is drawn, from Okabe and Ito's palette, whose colours stay
// apart under deuteranopia, protanopia and tritanopia; its black is the page's foreground.
const COLOURS = {
  [SENSOR.cpuTemp]: '#d55e00', [SENSOR.systemTemp]: '#0072b2',
  [SENSOR.cpuVolts]: '#cc79a7', [SENSOR.memoryVolts]: '#009e73',
  [SENSOR.v12Volts]: '#e69f00', [SENSOR.chipsetVolts]: '#56b4e9',
  [SENSOR.cpuFan]: '#f0e442', [SENSOR.systemFan]: '--fg',
};
// Each line of a plot has its own dash as well, so no two are told apart by colour alone.
const DASHES = [[], [6, 3], [2, 3], [8, 3, 2, 3]];
const SWATCH_BORDERS = ['solid', 'dashed', 'dotted', 'double'];
const LIMIT_DASH = [10, 5];

// Which readings (by id) each plot shows, and the least span of its axis, so that one step of the
// converter looks like one. +12 V is drawn as its deviation from nominal on an axis of its own,
// at least the ATX tolerance of ±5 % wide: flicker of a few tens of millivolts stays small.
const PLOTS = [
  { id: 'plot-temperature', sensors: [SENSOR.cpuTemp, SENSOR.systemTemp], minSpan: 5 },
  { id: 'plot-voltage', sensors: [SENSOR.cpuVolts, SENSOR.memoryVolts, SENSOR.v12Volts, SENSOR.chipsetVolts], minSpan: 0.1,
    deviation: { sensor: SENSOR.v12Volts, nominal: 12, minSpan: 10 } },
  { id: 'plot-fan', sensors: [SENSOR.cpuFan, SENSOR.systemFan], minSpan: 200 },
];
// Every plot's axes take the same room, so plots of one range share their time extent.
const Y_AXIS_SIZE = 50;
const Y_LABEL_SIZE = 18;
// Room for each time label: hours and minutes on a narrow plot, with seconds on a wide one.
const timeLabelSpace = (u, axis, min, max, width) => (width < 400 ? 36 : 64);

function rangeFromAddress() {
  const asked = new URLSearchParams(location.search).get('range');
  return Object.hasOwn(RANGE_SECONDS, asked) ? asked : DEFAULT_RANGE;
}

const view = {
  range: rangeFromAddress(), state: null, history: null, historyAsked: 0, lost: false, min: 0, max: 0, timeSeen: 0,
  alarmKey: null,
};
let plots = [];

function $(selector, root = document) { return root.querySelector(selector); }

function readingOf(state, id) { return state?.readings.find(r => r.id === id); }

// The name and unit the program gives the reading, in the page's language.
function labelOf(reading) { return reading.label[LANG]; }

function format(value, reading) {
  return value === null || value === undefined ? '--' : Number(value).toFixed(reading.decimals);
}

function withUnit(value, reading) { return `${format(value, reading)}${NBSP}${labelOf(reading).unit}`; }

const LOCALE = LANG === 'zh' ? 'zh-CN' : 'en-GB';

function clock(ms) { return new Date(ms).toLocaleTimeString(LOCALE); }

// Time axis labels in the page's language: hours and minutes, with seconds when the labels fall
// between whole minutes.
function timeLabels(u, splits, axis, space, increment) {
  const fields = increment % 60 ? { hour: '2-digit', minute: '2-digit', second: '2-digit' } : { hour: '2-digit', minute: '2-digit' };
  return splits.map(x => new Date(x * 1000).toLocaleTimeString(LOCALE, fields));
}

async function getJson(url) {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), TIMEOUT_MS);
  try {
    // The documents are sent no-store: the request needs no cache directives of its own.
    const response = await fetch(url, { signal: controller.signal });
    if (!response.ok) throw new Error(`${url}: ${response.status}`);
    return await response.json();
  } finally {
    clearTimeout(timer);
  }
}

function rangeButtons() { return document.querySelectorAll('.ranges button'); }

function markPressed() {
  for (const button of rangeButtons()) button.setAttribute('aria-pressed', String(button.dataset.range === view.range));
}

function applyTexts() {
  document.documentElement.lang = LANG === 'zh' ? 'zh-CN' : 'en';
  for (const el of document.querySelectorAll('[data-text]')) el.textContent = T[el.dataset.text];
  for (const button of rangeButtons()) {
    button.textContent = T.ranges[button.dataset.range];
    button.addEventListener('click', () => chooseRange(button.dataset.range));
  }
  markPressed();
}

// The limits at which the alarm raises: one, or both for a deviation.
function limitsOf(alarm) {
  const limits = alarm.kind === 'deviation' ? [alarm.below, alarm.above] : [alarm.kind === 'high' ? alarm.above : alarm.below];
  return limits.filter(v => v !== null && v !== undefined);
}

function alarmText(alarm, reading) {
  const limit = alarm.kind === 'deviation'
    ? `${format(alarm.below, reading)}–${format(alarm.above, reading)}`
    : format(alarm.kind === 'high' ? alarm.above : alarm.below, reading);
  return `${T.alarmWord}: ${T.kinds[alarm.kind]} ${limit}${NBSP}${labelOf(reading).unit}`;
}

function fillRow(row, reading) {
  row.dataset.id = reading.id;
  row.cells[0].textContent = labelOf(reading).name;
}

function newRow() {
  const row = document.createElement('tr');
  const name = document.createElement('th');
  name.scope = 'row';
  const value = document.createElement('td');
  value.className = 'value';
  const alarm = document.createElement('td');
  alarm.className = 'state';
  row.append(name, value, alarm);
  return row;
}

function renderReadings(state) {
  const body = $('#readings tbody');
  if (body.rows.length !== state.readings.length) body.replaceChildren(...state.readings.map(newRow));
  state.readings.forEach((reading, i) => {
    const row = body.rows[i];
    if (row.dataset.id !== reading.id) fillRow(row, reading);
    const active = state.alarms.filter(a => a.sensor === reading.id && a.active);
    row.classList.toggle('alarm', active.length > 0);
    row.cells[1].textContent = `${format(reading.value, reading)} ${labelOf(reading).unit}`;
    row.cells[1].dataset.value = reading.value === null ? '' : String(reading.value);
    const quiet = reading.value === null ? T.unknown : T.ok;
    row.cells[2].textContent = active.length ? active.map(a => alarmText(a, reading)).join('; ') : quiet;
  });
}

function activeAlarms(state) { return state ? state.alarms.filter(a => a.active) : []; }

// The alarms standing: a line at the top naming the sensors, and a spoken announcement only when
// the set changes.
function renderAlarms(state) {
  const active = activeAlarms(state);
  const names = [...new Set(active.map(a => labelOf(readingOf(state, a.sensor)).name))];
  const summary = $('#alarm-summary');
  summary.classList.toggle('alarmed', active.length > 0);
  summary.textContent = active.length ? `${T.alarmCount(active.length)}${T.colon}${names.join(T.listSep)}` : T.noAlarm;
  const key = active.map(a => `${a.sensor} ${a.kind}`).sort().join(',');
  if (key === view.alarmKey) return;
  const first = view.alarmKey === null;
  view.alarmKey = key;
  if (first && !active.length) return;
  $('#announce').textContent = active.length
    ? `${T.alarmCount(active.length)}${T.colon}${active.map(a => `${labelOf(readingOf(state, a.sensor)).name} ${alarmText(a, readingOf(state, a.sensor))}`).join('; ')}`
    : T.noAlarm;
}

// Whether the readings shown are old: the server is gone, or its readings stopped moving on.
function isStale() {
  if (view.lost) return true;
  return view.state?.time != null && performance.now() - view.timeSeen > STALE_AFTER_MS;
}

function setIcon(alarmed) {
  const icon = $('link[rel="icon"]');
  const href = alarmed ? 'icon-alarm.svg' : 'icon.svg';
  if (icon.getAttribute('href') !== href) icon.setAttribute('href', href);
}

// The status line, the title, the icon and the greying of the values as fresh or stale readings
// and the alarms standing have them.
function renderFreshness() {
  const state = view.state;
  const stale = isStale();
  const alarms = activeAlarms(state).length;
  document.body.classList.toggle('stale', stale);
  const host = state?.host || 'Sorvane';
  const marks = (stale ? `(${T.staleTitle}) ` : '') + (alarms ? `(${T.alarmCount(alarms)}) ` : '');
  document.title = `${marks}${host} – Sorvane`;
  setIcon(alarms > 0);
  const status = $('#status');
  status.classList.toggle('lost', view.lost);
  const time = state?.time ?? null;
  let text = time === null ? T.noReading : `${T.lastReading} ${clock(time)}`;
  if (stale && time !== null) text += `, ${T.ago(Math.max(0, Math.round((Date.now() - time) / 1000)))}`;
  status.textContent = view.lost ? `${T.lost} ${text}` : text;
}

function renderStatus(state) {
  $('#host').textContent = state.host || 'Sorvane';
  $('#simulated').hidden = !state.simulated;
  $('#simulated').textContent = T.simulated;
  $('#status').dataset.time = state.time === null ? '' : String(state.time);

  const guard = state.guard;
  const action = guard.last_action;
  const what = action && `${T.lastAction} ${clock(action.time)}: ${action.outcome === 'restored' ? T.restored : T.failed}`;
  const critical = withUnit(guard.cpu_temp_critical, readingOf(state, SENSOR.cpuTemp));
  $('#guard').textContent = `${guard.enabled ? T.guardOn(critical, guard.hold_seconds) : T.guardOff}; ${what || T.noAction}`;
  const setting = state.last_setting;
  $('#setting').textContent = setting
    ? `${T.rails[setting.rail]} ${setting.value === 'default' ? T.defaultValue : setting.value} (${clock(setting.time)})`
    : T.none;
  renderProfile(state.voltage);
}

// The profile in force, and the journal's last row with who made it.
function renderProfile(voltage) {
  const last = voltage.last;
  const value = last && (last.value === 'default' ? T.defaultValue : last.value);
  const made = last && [last.rail && `${T.rails[last.rail]} ${value}`, T.sources[last.source] || last.source,
    last.profile, last.outcome === 'done' ? '' : last.outcome].filter(Boolean).join(' · ');
  $('#profile').textContent = `${voltage.profile ?? T.none}${T.clauseSep}${T.journaled}${T.colon}${made ? `${made} (${clock(last.time)})` : T.none}`;
}

function cssColor(name) { return getComputedStyle(document.documentElement).getPropertyValue(name).trim(); }

function colourOf(sensor) {
  const colour = COLOURS[sensor];
  return colour.startsWith('--') ? cssColor(colour) : colour;
}

// A value as a plot draws it: +12 V as its deviation from nominal in per cent.
function plotted(plot, sensor) {
  const d = plot.deviation;
  if (d?.sensor !== sensor) return v => v;
  return v => (v === null || v === undefined ? v : ((v - d.nominal) / d.nominal) * 100);
}

function scaleOf(plot, sensor) { return plot.deviation?.sensor === sensor ? 'deviation' : 'y'; }

// The limits of the alarms on the plot's sensors, as drawn on a scale.
function plotLimits(plot, scale) {
  return (view.state?.alarms || [])
    .filter(a => plot.sensors.includes(a.sensor) && scaleOf(plot, a.sensor) === scale)
    .flatMap(a => limitsOf(a).map(v => ({ sensor: a.sensor, value: plotted(plot, a.sensor)(v) })));
}

// An axis range over the data and the limits, at least `minSpan` wide.
function spanRange(plot, scale, minSpan) {
  return (u, low, high) => {
    const values = [low, high, ...plotLimits(plot, scale).map(l => l.value)].filter(Number.isFinite);
    if (scale === 'deviation') values.push(0);
    if (!values.length) return [0, minSpan];
    let from = Math.min(...values);
    let to = Math.max(...values);
    const grow = Math.max(0, minSpan - (to - from)) / 2;
    from -= grow;
    to += grow;
    const margin = (to - from) * 0.05;
    return [from - margin, to + margin];
  };
}

// Where the data of the range begins, when later than the range's start; else null.
function dataSince() {
  const step = view.history ? view.history.step / 1000 : 1;
  let first = Infinity;
  for (const plot of plots) {
    const xs = plot.data[0];
    for (let k = 0; k < plot.sensors.length; k++) {
      const i = plot.data[1 + 3 * k].findIndex(v => v !== null && v !== undefined);
      if (i >= 0) first = Math.min(first, xs[i]);
    }
  }
  return Number.isFinite(first) && first > view.min + 2 * step ? first : null;
}

// A horizontal line across the plot, on whole device pixels.
function strokeAcross(u, ctx, y) {
  ctx.beginPath();
  ctx.moveTo(u.bbox.left, y);
  ctx.lineTo(u.bbox.left + u.bbox.width, y);
  ctx.stroke();
}

// The alarm limits as dashed lines in their sensor's colour, and a mark where the data begins.
function drawMarks(plot, u) {
  const ctx = u.ctx;
  const ratio = uPlot.pxRatio;
  ctx.save();
  ctx.lineWidth = ratio;
  ctx.setLineDash(LIMIT_DASH.map(d => d * ratio));
  for (const scale of ['y', 'deviation']) {
    for (const limit of plotLimits(plot, scale)) {
      ctx.strokeStyle = colourOf(limit.sensor);
      strokeAcross(u, ctx, Math.round(u.valToPos(limit.value, scale, true)) + (ratio % 2) / 2);
    }
  }
  const since = dataSince();
  if (since !== null) {
    const x = Math.round(u.valToPos(since, 'x', true));
    ctx.strokeStyle = cssColor('--muted');
    ctx.setLineDash([2 * ratio, 2 * ratio]);
    ctx.beginPath();
    ctx.moveTo(x, u.bbox.top);
    ctx.lineTo(x, u.bbox.top + u.bbox.height);
    ctx.stroke();
  }
  ctx.restore();
}

// The time and values under the pointer, in every plot at once.
function showReadout(plot, u) {
  const out = $('.readout', plot.figure);
  const i = u.cursor.idx;
  if (i === null || i === undefined || !view.state) {
    out.textContent = NBSP;
    return;
  }
  const values = plot.sensors.map((sensor, k) => {
    const reading = readingOf(view.state, sensor);
    return `${labelOf(reading).name} ${withUnit(plot.data[1 + 3 * k][i], reading)}`;
  });
  out.textContent = `${clock(plot.data[0][i] * 1000)}: ${values.join(', ')}`;
}

function yAxis(fg, grid, scale, label, side) {
  return { scale, side, stroke: fg, grid: side === 3 ? { stroke: grid } : { show: false }, size: Y_AXIS_SIZE, label, labelSize: Y_LABEL_SIZE };
}

function plotOptions(plot, width, height) {
  const fg = cssColor('--fg');
  const grid = cssColor('--line');
  const series = [{}];
  const bands = [];
  const unitOf = sensor => labelOf(readingOf(view.state, sensor)).unit;
  const axes = [
    { stroke: fg, grid: { stroke: grid }, values: timeLabels, space: timeLabelSpace },
    yAxis(fg, grid, 'y', unitOf(plot.sensors[0]), 3),
  ];
  plot.sensors.forEach((sensor, k) => {
    const color = colourOf(sensor);
    const scale = scaleOf(plot, sensor);
    const base = series.length;
    series.push({ label: sensor, scale, stroke: color, width: 1.5, dash: DASHES[k], points: { show: false } });
    series.push({ scale, stroke: 'transparent', width: 0, points: { show: false } });
    series.push({ scale, stroke: 'transparent', width: 0, points: { show: false } });
    bands.push({ series: [base + 2, base + 1], fill: `${color}33` });
  });
  const scales = { x: { time: true, range: () => [view.min, view.max] }, y: { range: spanRange(plot, 'y', plot.minSpan) } };
  if (plot.deviation) {
    scales.deviation = { range: spanRange(plot, 'deviation', plot.deviation.minSpan) };
    axes.push(yAxis(fg, grid, 'deviation', T.deviation(labelOf(readingOf(view.state, plot.deviation.sensor)).name), 1));
  } else {
    // The same room as a second axis takes, empty.
    axes.push({ ...yAxis(fg, grid, 'y', '', 1), stroke: 'transparent', ticks: { show: false }, values: (u, splits) => splits.map(() => '') });
  }
  return {
    width, height, series, bands, axes, scales,
    legend: { show: false },
    cursor: { sync: { key: 'history' } },
    hooks: { draw: [u => drawMarks(plot, u)], setCursor: [u => showReadout(plot, u)] },
  };
}

function emptyData(plot) { return [[], ...plot.sensors.flatMap(() => [[], [], []])]; }

// The plot's data as drawn.
function chartData(plot) {
  const data = [plot.data[0]];
  plot.sensors.forEach((sensor, k) => {
    const convert = plotted(plot, sensor);
    for (let j = 1; j <= 3; j++) data.push(plot.data[j + 3 * k].map(convert));
  });
  return data;
}

function newChart(plot) {
  return new uPlot(plotOptions(plot, plot.root.clientWidth, plot.root.clientHeight), chartData(plot), plot.root);
}

// The plots are drawn once the plotting library and the first readings are both in.
function createCharts() {
  if (typeof uPlot === 'undefined' || !view.state || plots.some(plot => plot.chart)) return;
  for (const plot of plots) plot.chart = newChart(plot);
  draw();
}

// The history's points, then the readings that came since.
function historyData(history, plot) {
  const data = emptyData(plot);
  for (let i = 0; i < history.points; i++) data[0].push((history.start + i * history.step) / 1000);
  plot.sensors.forEach((sensor, k) => {
    const s = history.series.find(series => series.id === sensor);
    data[1 + 3 * k] = s.avg.slice();
    data[2 + 3 * k] = s.min.slice();
    data[3 + 3 * k] = s.max.slice();
  });
  return data;
}

function appendState(plot, state) {
  const x = state.time / 1000;
  const xs = plot.data[0];
  if (xs.length && x <= xs[xs.length - 1]) return;
  xs.push(x);
  plot.sensors.forEach((sensor, k) => {
    const value = readingOf(state, sensor).value;
    for (let j = 1; j <= 3; j++) plot.data[j + 3 * k].push(value);
  });
  while (xs.length && xs[0] < view.min - 1) plot.data.forEach(column => column.shift());
}

// The plot in words, with each line's colour: the text alternative for the drawing.
function summarise(plot) {
  const parts = plot.sensors.map((sensor, k) => {
    const reading = readingOf(view.state, sensor);
    if (!reading) return sensor;
    const { name, unit } = labelOf(reading);
    const avg = plot.data[1 + 3 * k].filter(v => v !== null);
    const mins = plot.data[2 + 3 * k].filter(v => v !== null);
    const maxs = plot.data[3 + 3 * k].filter(v => v !== null);
    if (!avg.length) return `${name}: ${T.noData}`;
    return `${name}: ${T.now} ${format(avg[avg.length - 1], reading)}${NBSP}${unit}, ${T.min} ${format(Math.min(...mins), reading)}, ${T.max} ${format(Math.max(...maxs), reading)}`;
  });
  const list = $('.summary', plot.figure);
  if (list.children.length !== parts.length || !list.firstElementChild.dataset.sensor) {
    list.replaceChildren(...plot.sensors.map((sensor, k) => {
      const item = document.createElement('li');
      item.dataset.sensor = sensor;
      const swatch = document.createElement('span');
      swatch.className = 'swatch';
      swatch.style.borderTopStyle = SWATCH_BORDERS[k];
      item.append(swatch, document.createElement('span'));
      return item;
    }));
  }
  parts.forEach((text, k) => {
    list.children[k].firstChild.style.borderTopColor = colourOf(plot.sensors[k]);
    list.children[k].lastChild.textContent = text;
  });
  plot.root.setAttribute('aria-label', parts.join('; '));
}

// What span the plots' minimum and maximum cover: the range, or the part of it since the data
// began.
function renderCoverage() {
  const since = dataSince();
  const range = T.ranges[view.range];
  $('#coverage').textContent = since === null ? T.over(range) : T.since(clock(since * 1000), range);
}

function draw() {
  if (!view.state) return;
  for (const plot of plots) {
    if (plot.chart) plot.chart.setData(chartData(plot));
    summarise(plot);
  }
  renderCoverage();
}

function setView(latestMs) {
  view.max = latestMs / 1000;
  view.min = view.max - RANGE_SECONDS[view.range];
}

function historyPoints() {
  const width = Math.round(plots[0].root.clientWidth);
  return Math.min(MAX_POINTS, Math.max(MIN_POINTS, width));
}

async function loadHistory() {
  const range = view.range;
  view.historyAsked = Date.now();
  try {
    const history = await getJson(`history.json?range=${range}&points=${historyPoints()}`);
    if (range !== view.range) return;
    view.history = history;
    if (!view.state) setView(history.start + RANGE_SECONDS[range] * 1000);
    for (const plot of plots) {
      plot.data = historyData(history, plot);
      if (view.state) appendState(plot, view.state);
    }
    for (const figure of document.querySelectorAll('figure')) figure.dataset.range = range;
    draw();
  } catch (error) {
    view.historyAsked = 0; // asked again at the next reading
  }
}

function chooseRange(range) {
  view.range = range;
  markPressed();
  const address = new URL(location.href);
  address.searchParams.set('range', range);
  history.replaceState(null, '', address);
  if (view.state?.time) setView(view.state.time);
  loadHistory();
}

function onState(state) {
  if (state.time !== view.state?.time) view.timeSeen = performance.now();
  view.state = state;
  renderStatus(state);
  renderReadings(state);
  renderAlarms(state);
  if (state.time === null) return;
  setView(state.time);
  const step = view.history ? view.history.step : 0;
  if (Date.now() - view.historyAsked >= Math.max(step, HISTORY_EVERY_MS)) {
    loadHistory();
  }
  for (const plot of plots) appendState(plot, state);
  createCharts();
  draw();
}

// The readings are asked for every second while the page can be seen, and at once when it is
// seen again.
let pollTimer = 0;

function schedulePoll() {
  clearTimeout(pollTimer);
  if (!document.hidden) pollTimer = setTimeout(poll, REFRESH_MS);
}

// The state with what changed at a tick: the readings' minima and maxima stay as they were (the
// page shows none of them).
function withLive(state, live) {
  return {
    ...state,
    time: live.time,
    readings: state.readings.map((reading, i) => ({ ...reading, value: live.values[i] })),
    alarms: state.alarms.map((alarm, i) => ({ ...alarm, active: live.active[i] })),
  };
}

// The whole state at first and whenever its tag moves on; in between only what changes at each
// tick, a few hundred bytes.
async function fetchState() {
  if (view.state) {
    const live = await getJson('live.json');
    if (live.setup === view.state.setup) return withLive(view.state, live);
  }
  return getJson('state.json');
}

async function poll() {
  try {
    onState(await fetchState());
    if (view.lost) {
      view.lost = false;
      loadHistory();
    }
  } catch (error) {
    view.lost = true;
  }
  renderFreshness();
  schedulePoll();
}

function onVisibility() {
  if (document.hidden) {
    clearTimeout(pollTimer);
    return;
  }
  poll();
  loadHistory(); // the points missed while hidden
}

function resize() {
  for (const plot of plots) plot.chart?.setSize({ width: plot.root.clientWidth, height: plot.root.clientHeight });
}

function rebuild() {
  for (const plot of plots) {
    if (!plot.chart) continue;
    plot.chart.destroy();
    plot.chart = newChart(plot);
  }
  draw();
}

// The plotting library comes after the readings: they show without waiting for it.
function loadPlotting() {
  const script = document.createElement('script');
  script.src = 'uplot.js';
  script.addEventListener('load', createCharts);
  document.head.append(script);
}

plots = PLOTS.map(plot => {
  const figure = document.getElementById(plot.id);
  return { ...plot, figure, root: $('.plot', figure), data: emptyData(plot), chart: null };
});
applyTexts();
poll();
loadPlotting();
let resizing = 0;
window.addEventListener('resize', () => { clearTimeout(resizing); resizing = setTimeout(resize, 100); });
document.addEventListener('visibilitychange', onVisibility);
matchMedia('(prefers-color-scheme: dark)').addEventListener('change', rebuild);
