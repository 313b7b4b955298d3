// The style and script of the log report, kept apart from the code that
// writes the page. Both are inline in the page: it must open offline.
#include "logprint/log_html.h"

namespace sqlglean::logprint {

// Rules the page's script depends on: .plot is positioned relative, so #tip's absolute left and
// top are offsets inside the plot box, and pointer-events none lets the mouse keep reaching the
// canvas under the tip. The canvas fills the box's fixed 380px height, which the script reads back
// to size its bitmap. The aria-sort arrows and the .flash outline show up only once the script
// sets those attributes. th:nth-last-child(-n+2) left-aligns the last two header cells of every
// table.
const char kReportStyle[] = R"css(
:root { --ink: #1d2433; --muted: #5d6678; --line: #d9dee7; --paper: #ffffff; --band: #f4f6fa;
        --accent: #2f6fdb; }
* { box-sizing: border-box; }
body { margin: 0 auto; max-width: 1180px; padding: 24px 28px 48px; color: var(--ink); background: var(--paper);
       font: 14px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "Liberation Sans", Arial, sans-serif; }
h1 { font-size: 24px; margin: 0 0 2px; }
h2 { font-size: 18px; margin: 32px 0 6px; padding-bottom: 4px; border-bottom: 1px solid var(--line); }
h3 { font-size: 15px; margin: 0 0 4px; }
.inputs, .note, .meta { color: var(--muted); margin: 4px 0 10px; }
.tiles { display: flex; flex-wrap: wrap; gap: 10px; margin-top: 16px; }
.tile { background: var(--band); border: 1px solid var(--line); border-radius: 6px; padding: 8px 14px;
        min-width: 120px; }
.tile b { display: block; font-size: 17px; font-variant-numeric: tabular-nums; }
.tile span { color: var(--muted); font-size: 12px; }
.plot { position: relative; width: 100%; height: 380px; border: 1px solid var(--line); border-radius: 6px;
        background: #fff; }
.plot canvas { display: block; width: 100%; height: 100%; }
#tip { position: absolute; pointer-events: none; background: rgba(29, 36, 51, 0.94); color: #fff;
       padding: 6px 9px; border-radius: 4px; font-size: 12px; white-space: pre; z-index: 2; }
.legend { display: flex; flex-wrap: wrap; gap: 16px; margin: 8px 0 0; color: var(--muted); font-size: 12px; }
.legend i { display: inline-block; width: 10px; height: 10px; border-radius: 50%; margin-right: 5px;
            vertical-align: -1px; }
.legend i.bar { border-radius: 1px; background: #dfe5ef; }
table { border-collapse: collapse; width: 100%; }
th, td { padding: 5px 8px; border-bottom: 1px solid var(--line); text-align: right; vertical-align: top;
         font-variant-numeric: tabular-nums; }
thead th { background: var(--band); position: sticky; top: 0; cursor: pointer; user-select: none;
           white-space: nowrap; }
thead th[aria-sort=ascending]::after { content: " \25B2"; }
thead th[aria-sort=descending]::after { content: " \25BC"; }
td.at, td.sql, th:nth-last-child(-n+2) { text-align: left; }
td.at { white-space: nowrap; color: var(--muted); }
td.sql summary { cursor: pointer; font-family: ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace;
                 font-size: 12px; }
pre { margin: 6px 0; padding: 10px 12px; background: var(--band); border: 1px solid var(--line);
      border-radius: 4px; overflow-x: auto; tab-size: 4; font-size: 12px; line-height: 1.4;
      font-family: ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace; }
.statement { border: 1px solid var(--line); border-radius: 6px; padding: 12px 14px; margin: 12px 0; }
.statement:target, .statement.flash { outline: 3px solid var(--accent); }
.statement .rank { color: var(--muted); }
.statement .cost { color: #b4232a; }
table.binds { width: auto; margin: 4px 0; }
table.binds th, table.binds td { text-align: left; border: none; padding: 1px 8px 1px 0; }
table.binds code { white-space: pre-wrap; word-break: break-all; }
td.costs { padding-top: 3px; padding-bottom: 3px; }
svg.histogram { display: block; }
svg.histogram rect.bar { fill: var(--accent); }
svg.histogram rect.base { fill: var(--line); }
table.counts { width: auto; }
table.counts th { text-align: left; font-weight: normal; background: none; cursor: default; }
)css";

// Runs once on load: parses the JSON in #report-data, draws the timeline with costs on a log scale
// over bucket bars, makes the three tables sortable, and sets data-report="ready" last, so that
// mark means no earlier step threw. Each drawTimeline refills view with dot positions hashed into
// 12-pixel cells; the pointer handlers search the 3×3 cells around the pointer for the closest dot
// within 8 pixels (squared distance 64). Ticks, e.g. one hour with at most 11: steps up to 5 min
// give 12 or more, so 10 min wins, six ticks. Resizing redraws after 150 ms of quiet.
const char kReportScript[] = R"js(
(function () {
  'use strict';
  var data = JSON.parse(document.getElementById('report-data').textContent);
  var colors = ['#2f6fdb', '#e07b1a', '#c22e4a', '#2a9d6f', '#7a4fc9', '#8a6d3b', '#2aa5b8', '#6b7280'];
  var units = [[1, '1 s'], [2, '2 s'], [5, '5 s'], [10, '10 s'], [15, '15 s'], [30, '30 s'], [60, '1 min'],
               [300, '5 min'], [600, '10 min'], [900, '15 min'], [1800, '30 min'], [3600, '1 h'],
               [7200, '2 h'], [10800, '3 h'], [21600, '6 h'], [43200, '12 h'], [86400, '1 day'],
               [604800, '7 days'], [2592000, '30 days']];
  var yearSeconds = 31556952;  // a mean Gregorian year
  var mostTicks = 12;  // across the time axis, however long the log's stamps span

  function pad(n) { return (n < 10 ? '0' : '') + n; }
  function year(n) { return n >= 0 && n < 1000 ? ('000' + n).slice(-4) : String(n); }
  // Whole digits in groups of three, as the page writes its numbers.
  function group(text) {
    var parts = String(text).split('.');
    parts[0] = parts[0].replace(/\B(?=(\d{3})+(?!\d))/g, ',');
    return parts.join('.');
  }
  // The seconds count the log's wall clock; read them as UTC to get it back.
  function stamp(seconds, part) {
    var d = new Date(seconds * 1000);
    var date = year(d.getUTCFullYear()) + '-' + pad(d.getUTCMonth() + 1) + '-' + pad(d.getUTCDate());
    var time = pad(d.getUTCHours()) + ':' + pad(d.getUTCMinutes()) + ':' + pad(d.getUTCSeconds());
    return part === 'date' ? date : part === 'time' ? time : date + ' ' + time;
  }
  // Three digits at most, no zeros after the point: "1 ms", "250 ms", "1.5 s".
  function short(n) {
    var text = n.toPrecision(3);
    return text.indexOf('.') < 0 ? text : text.replace(/0+$/, '').replace(/\.$/, '');
  }
  function secondsText(s) {
    if (s >= 100) return group(Math.round(s)) + ' s';
    if (s >= 1) return short(s) + ' s';
    if (s >= 0.001) return short(s * 1000) + ' ms';
    return short(s * 1e6) + ' \u00b5s';
  }
  // A bucket's true width: a width of the ladder by its name, any other in
  // the largest unit it is a whole number of, and a long one in years too.
  function spanText(s) {
    for (var k = 0; k < units.length; ++k) if (s === units[k][0]) return units[k][1];
    var whole = [[604800, 'weeks'], [86400, 'days'], [3600, 'h'], [60, 'min'], [1, 's']];
    var text = group(s) + ' s';
    for (var w = 0; w < whole.length; ++w) {
      if (s % whole[w][0] === 0) { text = group(s / whole[w][0]) + ' ' + whole[w][1]; break; }
    }
    return s >= yearSeconds ? text + ', about ' + group(short(s / yearSeconds)) + ' years' : text;
  }
  // Where the time axis has its ticks, and what they read: a step of the
  // ladder where no more than `most` of them span the stamps, else whole
  // calendar years (1, 2, 5, 10, 20, 50, ...) as far apart as it takes.
  function timeTicks(t0, t1, most) {
    var ticks = [], t, k;
    var showDate = t1 - t0 >= 86400 || stamp(t0, 'date') !== stamp(t1, 'date');
    for (k = 0; k < units.length; ++k) {
      var step = units[k][0];
      if ((t1 - t0) / step > most) continue;
      for (t = Math.ceil(t0 / step) * step; t <= t1; t += step) {
        ticks.push(step >= 86400 ? [t, stamp(t, 'date'), ''] : [t, stamp(t, 'time'), showDate ? stamp(t, 'date') : '']);
      }
      return ticks;
    }
    var y0 = new Date(t0 * 1000).getUTCFullYear(), y1 = new Date(t1 * 1000).getUTCFullYear();
    var years = 1;
    for (var e = 1; (y1 - y0) / years > most; e *= 10) {
      for (k = 0; k < 3 && (y1 - y0) / years > most; ++k) years = [1, 2, 5][k] * e;
    }
    for (var y = Math.ceil(y0 / years) * years; y <= y1; y += years) {
      var d = new Date(0);
      d.setUTCFullYear(y, 0, 1);
      t = d.getTime() / 1000;
      if (t >= t0 && t <= t1) ticks.push([t, year(y), '']);
    }
    return ticks;
  }
  // The usual kinds keep their colours from one report to the next.
  var kindColours = {'SELECT': 0, 'INSERT/UPDATE': 1, 'DELETE': 2};
  var colourOf = data.kinds.map(function (kind, k) {
    return kind in kindColours ? kindColours[kind] : 3 + k;
  });

  var box = document.getElementById('plot-box');
  var canvas = document.getElementById('plot');
  var tip = document.getElementById('tip');
  // Where each dot was drawn, for the pointer: set by drawTimeline.
  var view = {screen: [], grid: {}, cell: 12, width: 0, height: 0};

  function drawTimeline() {
    var points = data.points;
    document.getElementById('legend').textContent = '';
    var buckets = data.buckets;
    var ratio = window.devicePixelRatio || 1;
    var width = box.clientWidth, height = box.clientHeight;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    var g = canvas.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    var left = 70, right = 18, top = 14, bottom = 44;
    var plotW = Math.max(10, width - left - right), plotH = Math.max(10, height - top - bottom);

    if (points.length === 0) {
      g.fillStyle = '#5d6678';
      g.font = '14px sans-serif';
      g.fillText('No statements to draw.', left, top + 24);
      return;
    }
    var t0 = Infinity, t1 = -Infinity, c0 = Infinity, c1 = 0;
    points.forEach(function (p) {
      t0 = Math.min(t0, p[0]); t1 = Math.max(t1, p[0]);
      if (p[1] > 0) { c0 = Math.min(c0, p[1]); c1 = Math.max(c1, p[1]); }
    });
    if (buckets.from.length > 0) {
      t0 = Math.min(t0, buckets.from[0]);
      t1 = Math.max(t1, buckets.from[buckets.from.length - 1] + buckets.seconds);
    }
    if (t1 - t0 < 60) { var mid = (t0 + t1) / 2; t0 = mid - 30; t1 = mid + 30; }
    if (c1 === 0) { c0 = 0.001; c1 = 1; }
    var lo = Math.floor(Math.log10(c0)), hi = Math.ceil(Math.log10(c1));
    if (hi <= lo) hi = lo + 1;
    function x(t) { return left + (t - t0) / (t1 - t0) * plotW; }
    function y(c) {
      var v = c > 0 ? Math.log10(c) : lo;
      return top + plotH - (Math.max(lo, v) - lo) / (hi - lo) * plotH;
    }

    // Bars: the total cost of each stretch of time, scaled to the plot's height.
    var most = 0;
    buckets.cost.forEach(function (c) { most = Math.max(most, c); });
    g.fillStyle = '#e6ebf3';
    for (var b = 0; b < buckets.from.length && most > 0; ++b) {
      var bx = x(buckets.from[b]), bw = Math.max(1, x(buckets.from[b] + buckets.seconds) - bx - 1);
      var bh = buckets.cost[b] / most * plotH;
      g.fillRect(bx, top + plotH - bh, bw, bh);
    }

    // Axes and grid.
    g.strokeStyle = '#d9dee7';
    g.fillStyle = '#5d6678';
    g.font = '11px sans-serif';
    g.lineWidth = 1;
    g.textAlign = 'right';
    g.textBaseline = 'middle';
    // A line at every power of ten, and at 2 and 5 times it when there are few.
    var steps = hi - lo <= 2 ? [1, 2, 5] : [1];
    for (var e = lo; e <= hi; ++e) {
      steps.forEach(function (m) {
        var c = m * Math.pow(10, e);
        if (c > Math.pow(10, hi) * 1.0001) return;
        var gy = Math.round(y(c)) + 0.5;
        g.strokeStyle = m === 1 ? '#d9dee7' : '#eef1f5';
        g.beginPath(); g.moveTo(left, gy); g.lineTo(left + plotW, gy); g.stroke();
        g.fillText(secondsText(c), left - 6, gy);
      });
    }
    g.strokeStyle = '#d9dee7';
    g.textAlign = 'center';
    g.textBaseline = 'top';
    var ticks = timeTicks(t0, t1, Math.min(mostTicks - 1, Math.max(2, plotW / 110)));
    ticks.forEach(function (tick) {
      var gx = Math.round(x(tick[0])) + 0.5;
      g.beginPath(); g.moveTo(gx, top); g.lineTo(gx, top + plotH); g.stroke();
      g.fillText(tick[1], gx, top + plotH + 6);
      if (tick[2]) g.fillText(tick[2], gx, top + plotH + 20);
    });
    canvas.setAttribute('data-ticks', String(ticks.length));
    g.strokeStyle = '#8a93a6';
    g.strokeRect(left + 0.5, top + 0.5, plotW, plotH);

    // Dots, cheapest first so that the costly ones stay on top.
    var order = points.map(function (p, k) { return k; });
    order.sort(function (a, b) { return points[a][1] - points[b][1]; });
    var screen = new Array(points.length);
    var cell = view.cell, grid = {};
    var rings = 0;
    g.globalAlpha = 0.75;
    order.forEach(function (k) {
      var p = points[k], px = x(p[0]), py = y(p[1]);
      screen[k] = [px, py];
      // A statement without timing lines: a ring on the floor of the plot;
      // one whose timings add to 0 s is a dot there.
      g.fillStyle = g.strokeStyle = colors[colourOf[p[2]] % colors.length];
      g.beginPath(); g.arc(px, py, 3, 0, 2 * Math.PI);
      if (p[5]) { g.fill(); } else { g.stroke(); ++rings; }
      var key = Math.floor(px / cell) + ',' + Math.floor(py / cell);
      (grid[key] = grid[key] || []).push(k);
    });
    g.globalAlpha = 1;
    canvas.setAttribute('data-dots', String(points.length - rings));
    canvas.setAttribute('data-rings', String(rings));

    var legend = document.getElementById('legend');
    data.kinds.forEach(function (kind, k) {
      var item = document.createElement('span');
      var dot = document.createElement('i');
      dot.style.background = colors[colourOf[k] % colors.length];
      item.appendChild(dot);
      item.appendChild(document.createTextNode(kind || 'statement'));
      legend.appendChild(item);
    });
    var barItem = document.createElement('span');
    var bar = document.createElement('i');
    bar.className = 'bar';
    barItem.appendChild(bar);
    barItem.appendChild(document.createTextNode('total cost per ' + spanText(buckets.seconds) +
                                                ' (highest ' + secondsText(most) + ')'));
    legend.appendChild(barItem);
    var ringItem = document.createElement('span');
    var ring = document.createElement('i');
    ring.style.border = '1.5px solid #6b7280';
    ring.style.boxSizing = 'border-box';
    ringItem.appendChild(ring);
    ringItem.appendChild(document.createTextNode('ring: no timing lines'));
    legend.appendChild(ringItem);
    view.screen = screen;
    view.grid = grid;
    view.width = width;
    view.height = height;
  }

  function nearest(mx, my) {
    var screen = view.screen, grid = view.grid, cell = view.cell;
    var best = -1, bestDistance = 64;
    var cx = Math.floor(mx / cell), cy = Math.floor(my / cell);
    for (var i = cx - 1; i <= cx + 1; ++i) {
      for (var j = cy - 1; j <= cy + 1; ++j) {
        (grid[i + ',' + j] || []).forEach(function (k) {
          var dx = screen[k][0] - mx, dy = screen[k][1] - my, d = dx * dx + dy * dy;
          if (d <= bestDistance) { bestDistance = d; best = k; }
        });
      }
    }
    return best;
  }
  function at(event) {
    var r = canvas.getBoundingClientRect();
    return nearest(event.clientX - r.left, event.clientY - r.top);
  }
  canvas.addEventListener('mousemove', function (event) {
    var k = at(event);
    if (k < 0) { tip.hidden = true; canvas.style.cursor = ''; return; }
    var p = data.points[k], screen = view.screen;
    tip.textContent = (data.kinds[p[2]] || 'statement') + ' ' + p[3] + '\n' +
                      (p[5] ? 'cost ' + group(p[1]) + ' s' : 'no timing lines') + '\n' +
                      stamp(p[0]) + '\n' + p[4];
    tip.hidden = false;
    var tx = screen[k][0] + 12, ty = screen[k][1] + 12;
    if (tx + tip.offsetWidth > view.width) tx = screen[k][0] - tip.offsetWidth - 12;
    if (ty + tip.offsetHeight > view.height) ty = screen[k][1] - tip.offsetHeight - 12;
    tip.style.left = tx + 'px';
    tip.style.top = ty + 'px';
    canvas.style.cursor = 'pointer';
  });
  canvas.addEventListener('mouseleave', function () { tip.hidden = true; });
  canvas.addEventListener('click', function (event) {
    var k = at(event);
    if (k < 0) return;
    var found = null;
    document.querySelectorAll('article.statement').forEach(function (a) {
      if (a.getAttribute('data-at') === data.points[k][4]) found = a;
    });
    if (found) {
      found.scrollIntoView({behavior: 'smooth', block: 'start'});
      found.classList.add('flash');
      setTimeout(function () { found.classList.remove('flash'); }, 1500);
    }
  });

  function makeSortable(table) {
    if (!table) return;  // a section this page does not have
    var heads = table.querySelectorAll('thead th');
    heads.forEach(function (head, column) {
      if (head.getAttribute('data-type') === 'none') { head.style.cursor = 'default'; return; }
      head.addEventListener('click', function () {
        var descending = head.getAttribute('aria-sort') !== 'descending';
        heads.forEach(function (h) { h.removeAttribute('aria-sort'); });
        head.setAttribute('aria-sort', descending ? 'descending' : 'ascending');
        var numeric = head.getAttribute('data-type') === 'number';
        var body = table.tBodies[0];
        var rows = Array.prototype.slice.call(body.rows);
        function value(row) {
          var c = row.cells[column];
          // A cell that opens (a session, a statement) sorts by what it
          // shows closed, not by the trace or text it opens to.
          var v = c.getAttribute('data-value') || (c.querySelector('summary') || c).textContent;
          return numeric ? parseFloat(v.replace(/,/g, '')) : v;
        }
        rows.sort(function (a, b) {
          var va = value(a), vb = value(b);
          // A figure a side of the comparison lacks ("-") is no number: it
          // goes last either way, and the numbers keep their order.
          if (numeric && (isNaN(va) || isNaN(vb))) return isNaN(va) - isNaN(vb);
          var d = numeric ? va - vb : (va < vb ? -1 : va > vb ? 1 : 0);
          return descending ? -d : d;
        });
        rows.forEach(function (row) { body.appendChild(row); });
      });
    });
  }

  drawTimeline();
  makeSortable(document.getElementById('summary-table'));
  makeSortable(document.getElementById('baseline-table'));
  makeSortable(document.getElementById('sessions-table'));
  // A link to a session (#session-3) opens its trace.
  function openFromHash() {
    var target = location.hash ? document.getElementById(location.hash.slice(1)) : null;
    if (target && target.tagName === 'DETAILS') { target.open = true; target.scrollIntoView(); }
  }
  openFromHash();
  window.addEventListener('hashchange', openFromHash);
  var redraw = null;
  window.addEventListener('resize', function () {
    clearTimeout(redraw);
    redraw = setTimeout(drawTimeline, 150);
  });
  document.body.setAttribute('data-report', 'ready');
})();
)js";

}  // namespace sqlglean::logprint
