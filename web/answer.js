// "Your tickets": the exact answer for the number of tickets asked for, its figures and words,
// the law drawn in bins of ROI and as its top-prize pieces, the quantiles and the tiers' odds.
import { chartWidth, jackpotsChart, lawChart, piecesChart } from './charts.js';
import {
    $,
    Progress,
    fillFigures,
    fillTable,
    markScrollingTables,
    setError,
    showChart,
} from './dom.js';
import { offerReport, showDownloads } from './downloads.js';
import { startBudgets } from './budgets.js';
import { hideSimulation, stopSimulation } from './simulation.js';
import { gameTitle, validateTickets } from './settings.js';
import { hasBound, state, words, writeAddress } from './state.js';

const progress = new Progress('answer', 'compute');

// While a new answer is computed, the one shown is marked out of date; so it stays when that
// computation is cancelled, since the settings (and the address) are no longer the answer's.
export function markStale(stale) {
    const outOfDate = stale || state.answerCancelled;
    const note = state.answerCancelled ? 'cancelledNote' : 'staleNote';
    for (const id of ['answer', 'answer-more']) {
        $(id).classList.toggle('stale', outOfDate);
        $(id).setAttribute('aria-busy', stale ? 'true' : 'false');
    }
    const element = document.querySelector('#answer .stale-note');
    element.dataset.i18n = note;
    element.textContent = words()[note];
}

export function cancelAnswer() {
    if (!state.study.busy('answer')) return;
    // An exact law cannot stop itself: its worker is ended, and a new one started.
    state.study.end({ restart: true });
    state.answerCancelled = state.answer !== null;
    markStale(false);
    setError('answer-error', words().cancelled);
}

export async function computeAnswer() {
    const counts = validateTickets();
    if (counts === null || !state.game) return;
    // The tickets a budget bought, or an entry's lines, as the engine read them with the game.
    const tickets =
        state.game.entry_lines !== null
            ? state.game.entry_lines
            : counts.budget
              ? state.game.budget_tickets
              : counts.tickets;
    if (state.study.busy('answer')) state.study.end({ restart: true });
    stopSimulation({ abandon: true });
    state.settings.tickets = tickets;
    writeAddress();
    setError('answer-error', '');
    state.answerCancelled = false;
    markStale(true);
    progress.begin(words().working);
    performance.mark('lottery:answer-asked');
    const value = await state.study.request(
        'answer',
        { type: 'exact', tickets },
        {
            progress: (p) => {
                const done = Math.min(99, Math.floor((p.done / Math.max(1, p.total)) * 100));
                progress.update(p.done, p.total, words().lawProgress(done));
            },
            abandoned: () => {
                progress.end();
                markStale(false);
            },
        },
    );
    if (value === null) return;
    progress.end();
    if (value.error || !hasBound(value.report.exact)) {
        setError('answer-error', value.error || words().lawWithoutBound);
        hideAnswer();
        return;
    }
    state.answer = {
        report: value.report,
        reportJson: value.report_json,
        law: value.law,
        view: value.view,
    };
    performance.mark('lottery:answer');
    state.simulation = null;
    hideSimulation();
    offerReport(value.report_json, null);
    showAnswer();
    showDownloads();
    startBudgets();
}

// A tier's name in the page's language: a built-in game's English name, with its own Chinese
// beside it on the Chinese page.
export function tierName(tier) {
    if (!tier.name_en) return tier.name;
    return state.language === 'en' ? tier.name_en : `${tier.name}（${tier.name_en}）`;
}

// The names of the report's tiers as the page writes them, by the game's own name.
function tierNames(exact) {
    const names = new Map();
    for (const tier of exact.tiers) names.set(tier.name, tierName(tier));
    return (name) => names.get(name) || name;
}

function pieceLabel(piece, law, t, nameOf) {
    const parts = [];
    piece.top_prize_counts.forEach((count, i) => {
        if (count > 0) parts.push(`${count} × ${law.top_prizes[i].names.map(nameOf).join('/')}`);
    });
    return parts.length > 0 ? parts.join(' + ') : t.noTopPrize;
}

// The game and its odds for each ticket, which need no law: shown as soon as the game is known,
// while the law of the tickets is computed.
export function showOdds() {
    const { game } = state;
    $('odds').hidden = !game;
    if (!game) return;
    const t = words();
    const entry = state.games.find((g) => g.name === state.settings.game);
    $('answer-game').textContent = entry ? gameTitle(entry) : game.name;
    const parts = [];
    const first = game.tiers.find((tier) => tier.tier === 1);
    const odds = game.view.tiers[1] ? game.view.tiers[1].odds : '';
    if (first && odds) parts.push(t.oddsTop(tierName(first), t.oneIn(odds)));
    if (game.view.any_prize) parts.push(t.oddsAny(t.oneIn(game.view.any_prize)));
    $('odds-line').textContent = t.oddsLine(parts);
    performance.mark('lottery:odds');
}

// A chance as the view gives it, in the page's words: "1 in X", a percentage, or none.
function oneInOf(chance, t) {
    if (chance.one_in) return t.oneIn(chance.one_in);
    if (chance.none) return t.never;
    return chance.more_than ? t.moreThan(chance.percent) : chance.percent;
}

// A probability as the details give it: its digits, and "1 in X" beside them when small.
function probabilityOf(p, t) {
    return p.one_in ? `${p.figure} (${t.oneIn(p.one_in)})` : p.figure;
}

// What a player needs first, in money and plain words.
function showSummary(report, view, t) {
    const draws = view.draws_count > 1 ? view.draws : null;
    const entry = view.entry;
    let spendHow =
        entry.kind === 'quick_picks'
            ? t.spendHow(view.tickets, view.tickets_count, draws, view.ticket_price)
            : t.spendEntry(entry, draws, view.ticket_price);
    if (entry.members_count > 1) spendHow += ' ' + t.spendShared(entry.members);
    fillFigures('answer-figures', [
        [t.spend, view.stake, spendHow],
        [t.typical, view.median, t.typicalHow(view.median)],
        [view.gain ? t.gain : t.lose, view.difference, t.loseHow(view.expected, view.roi)],
        [t.back, oneInOf(view.back, t), t.backHow(view.back.percent)],
        [t.anyPrize, oneInOf(view.any_prize, t), t.anyPrizeHow(view.any_prize.percent)],
    ]);
    const first = report.exact.tiers.find((tier) => tier.tier === 1);
    const needed = view.top_tickets.filter((row) => row.tickets !== null);
    $('top-tickets').hidden = needed.length === 0 || !first;
    if (needed.length > 0 && first) {
        $('top-tickets-heading').textContent =
            view.entry.kind === 'quick_picks'
                ? t.topTickets(tierName(first))
                : t.topDraws(tierName(first));
        const list = $('top-tickets-list');
        list.textContent = '';
        for (const row of needed) {
            const item = document.createElement('li');
            item.textContent =
                view.entry.kind === 'quick_picks'
                    ? t.topTicketsRow(
                          row.chance,
                          row.tickets,
                          row.draws,
                          view.tickets,
                          view.tickets_count,
                          row.years,
                      )
                    : t.topDrawsRow(row.chance, row.draws, row.years);
            list.append(item);
        }
    }
    $('answer-words').textContent = t.plainWords({
        stake: view.stake,
        median: view.median,
        q5: view.q5,
        q95: view.q95,
        expected: view.expected,
        roi: view.roi,
        oneIn: oneInOf(view.back, t),
    });
}

// The technical lines, under Details: the exact figures as lotteryStudy prints them.
function showDetails(view, t) {
    const { game } = state;
    const details = view.details;
    const entries = [
        [t.stake, view.stake],
        [t.expectedReturn, `${view.expected} (${t.roi} ${view.roi})`],
        [t.medianRoi, details.median_roi],
        [t.atLeastStake, probabilityOf(details.p_at_least, t)],
        [t.topPrize(game.top_prizes_text), probabilityOf(details.p_top, t)],
        [t.roiSd, t.spread(details.roi_sd)],
    ];
    if (game.limited) entries.push([t.refused, details.p_refused]);
    fillFigures('details-figures', entries);
    $('details-words').textContent = t.errorBound(view.bound);
    const terms = view.terms;
    const parts = [];
    if (terms.jackpot !== null) parts.push(t.termJackpot(terms.jackpot));
    if (terms.cash !== null) parts.push(t.termCash(terms.cash));
    parts.push(terms.tax !== null ? t.termTax(terms.tax, terms.tax_free) : t.termNoTax);
    if (terms.sold !== null) parts.push(t.termSold(terms.sold));
    if (terms.draws !== null) parts.push(t.termDraws(terms.draws));
    if (terms.cycle) parts.push(t.termCycle);
    $('terms-line').textContent = t.termsLine(parts);
}

// Playing every draw: one draw's answer at each jackpot of the cycle, drawn and in a table, with
// where the mean is highest and where a ticket is worth its price.
function showJackpots(view, t) {
    const jackpots = view.jackpots;
    $('jackpots').hidden = !jackpots;
    if (!jackpots) return;
    const rows = jackpots.rows;
    const highest = rows[jackpots.highest];
    const spans = jackpots.worth.map(([first, last]) =>
        first === last
            ? rows[first].jackpot
            : t.jackpotsSpan(rows[first].jackpot, rows[last].jackpot),
    );
    $('jackpots-words').textContent = [
        t.jackpotsWords(jackpots.tickets, jackpots.tickets_count, jackpots.stake),
        t.jackpotsHighest(highest.jackpot, highest.mean, highest.share),
        spans.length > 0 ? t.jackpotsWorth(spans) : t.jackpotsWorthNone,
        jackpots.sales_end === null ? '' : t.jackpotsBeyondSales(jackpots.sales_end),
    ]
        .filter(Boolean)
        .join(' ');
    const numbers = state.answer.report.exact.jackpots;
    showChart(
        'jackpots-chart',
        jackpotsChart(
            numbers,
            rows,
            state.answer.report.stake / view.draws_count,
            chartWidth($('jackpots-chart')),
            t,
        ),
        t.jackpotsChartCaption,
    );
    const tableRows = rows.map((row) => [
        row.must_be_won ? `${row.jackpot} (${t.mustBeWon})` : row.jackpot,
        row.sold,
        row.mean,
        row.share,
        row.stake_back,
        row.shared,
    ]);
    fillTable('jackpots-table', t.jackpotsTable, t.jackpotsColumns, tableRows);
}

// The pools: what a winning ticket of each is paid on average, how often it is shared, and the
// jackpots at which a ticket returns its price.
function showPools(view, t) {
    const pools = view.pools;
    $('pools').hidden = pools.length === 0;
    if (pools.length === 0) return;
    const ranges = view.break_even;
    $('break-even').textContent =
        ranges === undefined ? '' : ranges.length === 0 ? t.noBreakEven : t.breakEven(ranges);
    const rows = pools.map((pool) => [
        tierName(pool),
        pool.expected_payment,
        pool.p_shared === null ? '—' : pool.p_shared,
    ]);
    fillTable('pools-table', t.poolsTable, [t.tierName, t.expectedPayment, t.pShared], rows);
}

function showLaw(view, law, t, nameOf) {
    const bound = t.chartBound(view.bound);
    const bins = law.bins;
    const exact = state.answer.report.exact;
    showChart('law-chart', lawChart(bins, exact, view, chartWidth($('law-chart')), t), bound);
    const rows = [[`< ${bins.below.to}`, '', bins.below.probability_text]];
    for (const bin of bins.bins) rows.push([bin.from, bin.to, bin.probability_text]);
    rows.push([`≥ ${bins.above.from}`, '', bins.above.probability_text]);
    fillTable('law-table', t.lawTable, [t.roiFrom, t.roiTo, t.probability], rows);

    const pieces = law.pieces.map((piece) => ({
        label: pieceLabel(piece, law, t, nameOf),
        weight: piece.probability,
        weightText: piece.probability_text,
        meanRoi: piece.mean_roi,
        share: piece.roi_share_percent,
        shareText: piece.roi_share,
    }));
    if (law.rest.probability > 0)
        pieces.push({
            label: t.otherPieces,
            weight: law.rest.probability,
            weightText: law.rest.probability_text,
            meanRoi: '',
            share: law.rest.roi_share_percent,
            shareText: law.rest.roi_share,
        });
    showChart('pieces-chart', piecesChart(pieces, chartWidth($('pieces-chart')), t), bound);
    const pieceRows = pieces.map((row) => [row.label, row.weightText, row.meanRoi, row.shareText]);
    pieceRows.push([t.roi, '', '', view.roi.replace(/%$/, '')]);
    fillTable(
        'pieces-table',
        t.piecesTable,
        [t.piece, t.pieceProbability, t.pieceMeanRoi, t.pieceShare],
        pieceRows,
    );
}

function showTables(view, t) {
    const quantileRows = view.quantiles.map((q) => [q.p, q.return, q.roi]);
    fillTable(
        'quantiles-table',
        t.quantilesTable,
        [t.quantileP, t.quantileReturn, 'ROI'],
        quantileRows,
    );
    const rows = view.tiers.map((tier) => [
        String(tier.tier),
        tier.tier === 0 ? t.none : tierName(tier),
        tier.prize,
        tier.winning,
        tier.odds ? t.oneIn(tier.odds) : '',
        tier.expected,
    ]);
    const head = [t.tier, t.tierName, t.prize, t.winningTickets, t.odds, t.expectedInRun];
    fillTable('tiers-table', t.tiersTable, head, rows);
}

// Whether the answer shown is being replaced: a new game or a new answer is under way.
function replacing() {
    return state.study !== null && (state.study.busy('answer') || state.study.busy('game'));
}

// A chance as a table's cell gives it: "1 in X", a percentage, or more than one.
export function chanceCell(chance, t) {
    if (chance.percent) return chance.more_than ? t.moreThan(chance.percent) : chance.percent;
    return chance.one_in ? t.oneIn(chance.one_in) : t.never;
}

// The player's own entry beside as many quick picks, and what a system wins in each class of
// draw.
function showEntry(view, t) {
    const quick = view.quick_picks;
    $('entry-more').hidden = !quick;
    if (!quick) return;
    const own = view.entry.kind === 'system' ? t.theSystem : t.yourLines;
    fillTable(
        'own-table',
        t.ownTable(view.tickets, view.expected),
        ['', own, t.quickPicks],
        [
            [t.anyPrize, chanceCell(quick.own_any_prize, t), chanceCell(quick.any_prize, t)],
            [t.back, chanceCell(quick.own_back, t), chanceCell(quick.back, t)],
            [
                t.ownTopPrize(state.game ? state.game.top_prizes_text : ''),
                chanceCell(quick.own_top, t),
                chanceCell(quick.top, t),
            ],
            [t.halfTheTime, quick.own_median, quick.median],
            [t.ninetyNine, quick.own_q99, quick.q99],
        ],
    );
    const outcomes = view.system_outcomes;
    $('system-more').hidden = !outcomes;
    if (!outcomes) return;
    const rows = outcomes.rows.map((row) => [
        t.drawHolds(row, outcomes),
        chanceCell(row.chance, t),
        row.return,
        row.prizes.map((prize) => `${prize.lines} × ${tierName(prize)}`).join(', '),
    ]);
    rows.push([t.anyOtherDraw, chanceCell(outcomes.nothing, t), '—', '']);
    fillTable('system-table', t.systemTable, t.systemColumns, rows);
}

// Shows the answer, or draws it again (for a new width or language): still marked out of date
// while the one that replaces it is computed.
export function showAnswer() {
    if (!state.answer) return;
    const t = words();
    $('answer').hidden = false; // first, so that the charts take the width they have
    $('answer-more').hidden = false;
    markStale(replacing());
    const { report, law, view } = state.answer;
    const nameOf = tierNames(report.exact);
    showSummary(report, view, t);
    showEntry(view, t);
    showDetails(view, t);
    showLaw(view, law, t, nameOf);
    showTables(view, t);
    showPools(view, t);
    showJackpots(view, t);
    markScrollingTables();
}

export function hideAnswer() {
    state.answer = null;
    state.answerCancelled = false;
    markStale(false);
    $('answer').hidden = true;
    $('answer-more').hidden = true;
}
