// The page's words in English and Traditional Chinese. Static text carries data-i18n="key"; the
// rest is made by the functions below from the engine's figures. Tier names stay as the game's
// prize table has them, in every language.
// The shipped games' names in Chinese, where they have one.
const gameTitlesZh = {
    builtin: '49 選 6 加特別號（內建遊戲）',
    lotto649: '加拿大 Lotto 6/49 Classic',
    powerball: '美國威力球（Powerball）',
    megamillions: '美國超級百萬（Mega Millions）',
    eurojackpot: '歐洲頭獎（Eurojackpot）',
    euromillions: '歐洲百萬（EuroMillions）',
    uklotto: '英國樂透（Lotto）',
    lotto6aus49: '德國樂透（Lotto 6aus49）',
    franceloto: '法國樂透（Loto）',
    superenalotto: '義大利超級樂透（SuperEnalotto）',
    ozlotto: '澳洲 Oz Lotto',
    loto6: '日本 Loto 6',
};

export const messages = {
    en: {
        answerHeading: 'What do your tickets give back?',
        ticketsLabel: 'Tickets in each draw (1 to 1000000)',
        drawsLabel: 'Draws you play them in',
        budgetLabel: 'Or a budget for each draw',
        yearsLabel: 'Or years of draws',
        termsHeading: 'How prizes are paid',
        termsWords:
            'Leave a field empty for the game as it is stated. A jackpot is shared among the ' +
            "draw's winners when the tickets sold are given, or when the game's file gives " +
            'what each jackpot sells; 0 pays it whole.',
        cycleLabel: 'Playing every draw',
        cycleWords:
            'The jackpot then moves as it does: it grows while nobody wins it and starts again ' +
            'when somebody does, with the tickets each jackpot sells.',
        jackpotsHeading: 'What is one draw worth at each jackpot?',
        jackpotsTable: 'One draw at each jackpot of the cycle',
        jackpotsColumns: [
            'Jackpot',
            'Other tickets',
            'Back on average',
            'Share of the stake',
            'Stake back',
            'Jackpot shared',
        ],
        jackpotsWords: (tickets, count, stake) =>
            `One draw of ${tickets} ${count === 1 ? 'ticket' : 'tickets'} (${stake}) at each ` +
            'jackpot the cycle reaches from its start, with the other tickets that draw sells.',
        jackpotsHighest: (jackpot, mean, share) =>
            `The mean return is highest at a jackpot of ${jackpot}: ${mean} (${share} of the ` +
            'stake).',
        jackpotsWorth: (spans) =>
            `A ticket is worth its price at a jackpot of ${spans.join(', ')}.`,
        jackpotsWorthNone: 'At none of these jackpots is a ticket worth its price.',
        jackpotsBeyondSales: (jackpot) =>
            `Beyond ${jackpot}, the largest jackpot of the game’s sales figures, each draw is ` +
            'taken to sell as many as there.',
        jackpotsSpan: (from, to) => `${from} to ${to}`,
        mustBeWon: 'must be won: nobody winning it, it rolls down',
        jackpotsChartCaption: 'One draw’s mean return at each jackpot of the cycle',
        jackpotsAxis: (log) => (log ? 'advertised jackpot (log scale)' : 'advertised jackpot'),
        jackpotsShareAxis: 'mean return, % of the stake',
        jackpotsStakeLine: 'the stake back',
        termCycle: 'every draw along the jackpot’s cycle',
        jackpotLabel: 'Jackpot, as advertised',
        cashLabel: 'Cash value of an annuity (0.468 or 46.8%)',
        taxLabel: 'Tax on prizes (0.24 or 24%)',
        taxFreeLabel: 'Largest prize paid untaxed',
        soldLabel: 'Other tickets sold in each draw',
        moreHeading: 'How likely is each return, and each prize?',
        detailsHeading: 'Details',
        entryLabel: 'What you play',
        entryQuickPicks: 'Quick picks (random tickets)',
        entrySystem: 'A system of your numbers',
        entryLines: 'Lines of your own',
        systemLabel: 'Numbers in the system',
        systemSecondLabel: 'Numbers of the second drum',
        linesLabel: 'Your lines, one a row ("3 11 19 27 35 + 7")',
        shareLabel: 'Members sharing it (a syndicate)',
        spendEntry: (entry, draws, price) =>
            (entry.kind === 'system'
                ? `a system of ${entry.numbers} numbers: its ${entry.lines} lines`
                : `your ${entry.lines} ${entry.lines_count === 1 ? 'line' : 'lines'}`) +
            (draws ? ` in each of ${draws} draws` : '') +
            `, at ${price} a line`,
        spendShared: (members) =>
            `Shared by ${members} members: every amount is one member's share.`,
        theSystem: 'The system',
        yourLines: 'Your lines',
        quickPicks: 'Quick picks',
        ownTable: (lines, mean) =>
            `Beside ${lines} quick picks: the same mean return, ${mean}, other chances`,
        ownTopPrize: (top) => `At least one ${top}`,
        halfTheTime: 'Half the time at most',
        ninetyNine: '99 times in 100 at most',
        systemTable: 'What the system wins in each draw',
        systemColumns: ['The draw holds', 'Chance', 'It wins', 'From the lines'],
        // What a class of draw holds of the system's numbers: "4 winning numbers and the special
        // number", "3 winning numbers, 1 of the second drum's".
        drawHolds: (row, game) => {
            const parts = [
                `${row.main_hits} winning ${row.main_hits === 1 ? 'number' : 'numbers'}`,
            ];
            if (game.special === 1 && row.special_hits === 1) parts.push('the special number');
            else if (game.special > 1) parts.push(`${row.special_hits} special`);
            if (game.second_pick > 0) parts.push(`${row.second_hits} of the second drum`);
            return parts.join(', ');
        },
        anyOtherDraw: 'Any other draw',
        topDrawsRow: (chance, draws, years) =>
            `${chance}: ${draws} draws` +
            (years ? ` (${years} ${years === '1.0' ? 'year' : 'years'})` : ''),
        compareHeading: 'Which game gives most back?',
        compareWords:
            'Every shipped game with your tickets, or your budget in its own money, for your ' +
            'draws or years, with your cash value and tax; each game keeps its own jackpot and ' +
            'prizes.',
        compareButton: 'Compare every game',
        compareProgress: (percent) => `Comparing the games: ${percent}%`,
        compareTable: 'Every game side by side',
        compareColumns: [
            'Game',
            'Tickets a draw',
            'Draws',
            'Stake',
            'Back on average',
            'Share of the stake',
            'Any prize',
            'Stake back',
            'Top prize',
            'Break-even jackpot',
        ],
        compareBest: (back, any, stake) =>
            `Most back on average: ${back}. Best chance of any prize: ${any}; of the stake ` +
            `back: ${stake}.`,
        compareLeftOut: (game, why) => `${game} is left out: ${why}.`,
        compareNote:
            "The top prize is each game's rare large prizes, as its own answer names them; the " +
            'break-even jackpot is the advertised jackpot from which a ticket is worth its price.',
        compareStale: 'Out of date: the settings have changed since; compare again.',
        moreThan: (percent) => `more than ${percent}`,
        staleNote: 'Out of date: the answer for your new settings is being computed.',
        cancelledNote:
            'Out of date: this answer is for your earlier settings; the answer for the new ones ' +
            'was cancelled (Compute computes it).',
        badDraws: 'Enter a whole number of draws from 1 to 1000000.',
        tooManyTickets: (all) =>
            `That is ${all} tickets in all: at most 1000000 (tickets × draws).`,
        badTerms: 'These terms cannot be used:',
        termName: {
            jackpot: 'jackpot',
            cash: 'cash value',
            tax: 'tax',
            tax_free: 'largest prize paid untaxed',
            sold: 'other tickets sold',
            draws: 'draws',
            tickets: 'tickets',
            budget: 'budget',
            years: 'years',
            cycle: 'playing every draw',
            system: 'system',
            system_second: 'second drum of the system',
            line: 'line',
            lines: 'lines',
            share: 'members',
        },
        spend: 'You spend',
        // The tickets and draws as texts, their count beside for the plural; no draws for one.
        spendHow: (tickets, count, draws, price) =>
            draws
                ? `${tickets} ${count === 1 ? 'ticket' : 'tickets'} in each of ${draws} draws, at ${price} each`
                : `${tickets} ${count === 1 ? 'ticket' : 'tickets'} at ${price} each`,
        typical: 'Half the time you get back at most',
        typicalHow: (median) => `Half the time your tickets return ${median} or less.`,
        lose: 'You lose on average',
        gain: 'You gain on average',
        loseHow: (expected, roi) =>
            `Your tickets give back ${expected} on average: ${roi} of what you spend.`,
        back: 'Chance of getting at least your money back',
        backHow: (share) => `${share} of the time they return at least what they cost.`,
        never: 'none',
        oddsLine: (parts) => `With each ticket: ${parts.join('; ')}.`,
        oddsTop: (name, oneIn) => `the ${name} ${oneIn}`,
        oddsAny: (oneIn) => `any prize ${oneIn}`,
        topTickets: (name) => `Tickets needed for a chance of the ${name}`,
        topDraws: (name) => `Draws of your entry needed for a chance of the ${name}`,
        topTicketsRow: (chance, tickets, draws, perDraw, perDrawCount, years) =>
            `${chance}: ${tickets} tickets` +
            (draws
                ? ` (${draws} draws of your ${perDraw} ${perDrawCount === 1 ? 'ticket' : 'tickets'}` +
                  (years ? `, ${years} ${years === '1.0' ? 'year' : 'years'})` : ')')
                : ''),
        anyPrize: 'Chance of winning any prize at all',
        anyPrizeHow: (share) => `${share} of the time at least one of them wins a prize.`,
        plainWords: (a) =>
            `You spend ${a.stake}. Half the time your tickets return ${a.median} or less, and 9 ` +
            `times in 10 between ${a.q5} and ${a.q95}. On average they return ${a.expected}, ` +
            `${a.roi} of what they cost: more than they typically do, because rare large prizes ` +
            `hold the average up. About ${a.oneIn} times they get back at least what they cost.`,
        quantilesWords:
            'Each row is a return that a share p of the runs stay at or below: with p = 50% it is ' +
            'the median, the return that half the runs do not exceed; with p = 90%, the return ' +
            'that 9 runs in 10 do not exceed.',
        poolsTable: 'Prizes shared among the draw’s winners',
        expectedPayment: 'Expected payment to a winning ticket',
        pShared: 'Chance it is shared',
        // The jackpots at which a ticket pays, as ranges {from, to}; to is null for "and more".
        breakEven: (ranges) =>
            ranges.length === 1 && ranges[0].to === null
                ? `A ticket returns its price on average once the jackpot reaches ${ranges[0].from}.`
                : `A ticket returns its price on average at a jackpot of ${ranges
                      .map((r) => (r.to === null ? `${r.from} or more` : `${r.from} to ${r.to}`))
                      .join(', or ')}, and at no other: tax on a prize above the tax-free amount ` +
                  'can make a larger jackpot worth less.',
        noBreakEven: 'No jackpot makes a ticket return its price on average.',
        termsLine: (parts) => `Paid as: ${parts.join('; ')}.`,
        termJackpot: (x) => `jackpot ${x}`,
        termCash: (x) => `cash value ${x} of the advertised annuity`,
        termTax: (rate, free) => `tax ${rate} on prizes above ${free}`,
        termNoTax: 'no tax',
        termSold: (x) => `${x} other tickets in each draw`,
        termDraws: (x) => `${x} draws`,
        speedLabel: 'Speed',
        scrollHint: 'The table scrolls sideways ⟷',
        runWordsFor: (tickets) =>
            `A draw and ${tickets} random ${tickets === '1' ? 'ticket' : 'tickets'}, reported ` +
            'as the console program reports them. The same seed gives the same run.',
        logScale: 'log scale',
        gameTitle: (name, title) => title,
        gameDetails: (details) => details,
        title: 'What do lottery tickets give back?',
        lead:
            'The exact odds of every prize and of every return your tickets can bring, computed ' +
            'in your browser by the same engine as the lotteryStudy command.',
        gameLabel: 'Game',
        customGame: 'Your own game (a game file)',
        gameTextLabel: 'Your game file (TOML)',
        useGame: 'Use this game',
        compute: 'Compute',
        cancel: 'Cancel',
        stop: 'Stop',
        lawHeading: 'How often does each return come?',
        piecesHeading: 'Where does the average come from?',
        quantilesHeading: 'How much most of the time, and how likely each prize?',
        budgetsHeading: 'What does a bigger budget change?',
        budgetsWords:
            'The chance of getting the stake back, and the median ROI with the middle 90% of ' +
            'runs, for 1 to a million tickets. The expected ROI is the same for every budget.',
        runHeading: 'What does one play look like?',
        runWords:
            'A draw and 6000 random tickets, reported as the console program reports them. ' +
            'The same seed gives the same run.',
        seedLabel: 'Seed',
        newSeed: 'New seed',
        play: 'Play one run',
        simulationHeading: 'Does a simulation agree?',
        simulationWords:
            'Simulate many runs of your tickets and hold them against the exact law. The ' +
            'same seed gives the same runs, here and with lotteryStudy.',
        runsLabel: 'Runs',
        simulate: 'Simulate',
        downloadsHeading: 'Want the figures in a file?',
        downloadJson: 'Download JSON',
        downloadSvg: 'Download SVG',
        makeCsv: 'Make the CSV',
        downloadCsv: 'Download CSV',
        footer:
            "Computed by this project's C++ engine compiled to WebAssembly; " +
            'nothing leaves your browser.',
        language: '中文',
        languageName: 'Traditional Chinese',

        badTickets: 'Enter a whole number of tickets from 1 to 1000000.',
        badRuns: (most) => `Enter a whole number of runs from 1 to ${most}.`,
        badSeed: 'A seed is a whole number from 0 to 18446744073709551615.',
        badGame: 'This game file cannot be used:',
        unknownGame: (name) => `No shipped game is called “${name}”: here is the built-in game.`,
        working: 'Working…',
        lawProgress: (done) => `The exact law: ${done}%`,
        runsProgress: (done, total) => `${done} of ${total} runs`,
        csvProgress: (done, total) => `CSV: ${done} of ${total} rows`,
        budgetsProgress: (done, total, tickets, workers) =>
            `${done} of ${total} budgets; now ${tickets.join(' and ')} tickets` +
            (workers > 1 ? `, on ${workers} workers side by side` : ''),
        cancelled: 'Cancelled.',
        stake: 'Stake',
        expectedReturn: 'Expected return',
        roi: 'Expected ROI',
        atLeastStake: 'P(return ≥ stake)',
        topPrize: (top) => `P(at least one ${top})`,
        refused: 'P(the prize table refuses the run)',
        medianRoi: 'Median ROI',
        oneIn: (x) => `1 in ${x}`,
        errorBound: (bound) => `Every exact probability here lies within ${bound} of the truth.`,
        chartBound: (bound) => `Every probability drawn here lies within ${bound} of the truth.`,
        boundColumn: 'Error bound',
        lawWithoutBound: 'The exact law came without an error bound, so its figures are not shown.',
        budgetsFailed: (tickets, error) =>
            `The law of ${tickets} tickets could not be computed: ${error}`,
        outOfReach: 'out of reach',
        budgetsOutOfReach: (tickets, reason) =>
            tickets.length === 1
                ? `The law of ${tickets[0]} tickets is out of reach: it ${reason}.`
                : `The laws of ${tickets.slice(0, -1).join(', ')} and ${tickets.at(-1)} tickets ` +
                  `are out of reach: each ${reason}.`,
        words: (a) =>
            `You stake ${a.stake}. On average a run gets back ${a.expected}, an ROI of ` +
            `${a.roi}, but that average is held up by rare large prizes: half the runs ` +
            `return less than ${a.median} of the stake, and 90% of them between ${a.q5} and ` +
            `${a.q95}. The chance of getting at least your stake back is ${a.p} ` +
            `(${a.oneIn}); the chance of at least one ${a.top} is ${a.pTop}.`,
        wordsRefused: (p) =>
            ` The prize table cannot value a run with more winners than it was drawn up for; ` +
            `that happens with probability ${p}.`,
        lawCaption:
            'Chance of each ROI of a run; the runs beyond the chart are the rare top prizes',
        lawTable: 'The law in bins of ROI',
        roiFrom: 'ROI from',
        roiTo: 'to',
        probability: 'Probability',
        below: 'below',
        beyond: 'and beyond',
        mean: 'mean',
        median: 'median',
        piecesCaption:
            'Runs by the top prizes they hold: how often, and how much of the expected ROI ' +
            'they account for',
        piecesTable: 'The pieces of the law',
        piece: 'Runs with',
        noTopPrize: 'no top prize',
        pieceProbability: 'Probability',
        pieceMeanRoi: 'Mean ROI of such a run',
        pieceShare: 'Points of the expected ROI',
        otherPieces: 'rarer counts',
        quantilesTable: 'Return that a run stays at or below with probability p',
        quantileP: 'p',
        quantileReturn: 'Return',
        tiersTable: 'Exact odds of one ticket',
        tier: 'Tier',
        tierName: 'Name',
        prize: 'Prize',
        winningTickets: 'Winning tickets',
        odds: 'Odds',
        expectedInRun: 'Expected in a run',
        none: 'no prize',
        budgetsCaption:
            'P(return ≥ stake) on a log scale, and the median ROI with the 5–95% band, ' +
            'against the number of tickets (log scale)',
        budgetsTable: 'What the budget changes',
        ticketsColumn: 'Tickets',
        roiBand: 'ROI, 5% to 95%',
        budgetsChance: 'P(return ≥ stake)',
        budgetsRoi: 'ROI of a run',
        ticketsAxis: 'tickets (log scale)',
        drawLine: (winning, special, second) =>
            `Winning numbers: ${winning}` +
            (special ? `; special: ${special}` : '') +
            (second ? `; second drum: ${second}` : ''),
        runOf: (seed) => `Run of seed ${seed}`,
        simulated: 'Simulated',
        exact: 'exact',
        runsDone: (done, asked) =>
            done < asked ? `${done} of ${asked} runs (stopped)` : `${done} runs`,
        noInterval: ({ runs, wins, names, part, exact, without }) =>
            `No confidence interval: prizes that ${runs} runs expect to win fewer than ${wins} ` +
            `times in all (${names.join(', ')}) make ${part} of the exact ${exact}. So few wins ` +
            "are far from normal: the runs' mean mostly falls short of the exact one, by chance " +
            `alone, and a normal interval would mislead. Without those prizes the exact mean is ` +
            `${without}.`,
        meanRoi: 'Mean ROI',
        confidence: (low, high) => `95% interval ${low} to ${high}`,
        roiSd: 'Standard deviation of the return',
        spread: ({ amount, percent }) => `${amount} (${percent} of the stake)`,
        refusedRuns: 'Runs refused by the prize table',
        expectedCount: (x) => `expected ${x}`,
        shareAtLeastStake: 'Runs that got back at least the stake',
        speed: (rate) => `${rate} million tickets per second`,
        // The runs' chart's words, for the engine that draws it (its own title in English).
        // The engine titles the chart in English; the arguments are the other languages'.
        runsChartWords: (_runs, _tickets, _stake) => ({
            runs_simulated: 'runs simulated',
            runs_expected: 'runs the exact law expects',
            roi_axis: 'ROI per run (% of the stake)',
            runs_axis: 'runs',
            exact_mean: 'exact mean',
            run: 'run',
            runs: 'runs',
            to: 'to',
            below: 'below',
            and_more: 'and more',
            exact: 'exact',
            empty_bins: 'no run simulated, less than half of one expected',
        }),
        fitTiers: 'Chi-square of the tiers',
        fitReturns: 'Chi-square of the returns against the exact law',
        fitLine: (what, a) =>
            `${what}: ${a.statistic} with ${a.df} degrees of freedom (${a.cells} ${a.unit}): ` +
            `p = ${a.p}`,
        fitTooFew: (what, unit) => `${what}: ${unit} to test`,
        cellsTiers: 'cells',
        cellsReturns: 'bins of equal exact probability',
        tooFewTickets: 'too few tickets',
        tooFewRuns: 'too few runs',
        histogramTable: 'Simulated runs by ROI, against the exact law',
        runsColumn: 'Runs',
        expectedColumn: 'Expected',
        downloadsWords:
            'The report as lotteryStudy writes it for the same settings; the CSV is made ' +
            'again from the seed, one row per run.',
        commandLine: (command) => `The same files from the command line: ${command}`,
        noSimulationYet: 'Simulate some runs for the SVG chart and the CSV.',
    },
    'zh-Hant': {
        answerHeading: '您的彩券能拿回多少？',
        ticketsLabel: '每期購買的張數（1 到 1000000）',
        drawsLabel: '購買的期數',
        budgetLabel: '或每期的預算',
        yearsLabel: '或購買的年數',
        termsHeading: '獎金如何支付',
        termsWords:
            '留空即依遊戲公告的方式。填入售出張數，或遊戲檔案列出各頭獎金額的售出張數時，頭獎由該期的中獎者均分；填 0 則全額支付。',
        cycleLabel: '每期都買',
        cycleWords:
            '頭獎隨之照實變動：無人中獎時累積，有人中獎時回到起始金額，各期售出的張數隨頭獎而定。',
        jackpotsHeading: '在每個頭獎金額下，一期值多少？',
        jackpotsTable: '頭獎循環中每個金額的一期',
        jackpotsColumns: ['頭獎', '其他售出張數', '平均拿回', '占投入', '拿回投入', '頭獎被均分'],
        jackpotsWords: (tickets, count, stake) =>
            `自起始金額起，頭獎循環所到的每個金額下，一期買 ${tickets} 張（${stake}），` +
            '加上該期售出的其他彩券。',
        jackpotsHighest: (jackpot, mean, share) =>
            `頭獎為 ${jackpot} 時平均拿回最多：${mean}（投入的 ${share}）。`,
        jackpotsWorth: (spans) => `頭獎為 ${spans.join('、')} 時，一張彩券值回其售價。`,
        jackpotsWorthNone: '這些頭獎金額下，沒有一張彩券值回其售價。',
        jackpotsBeyondSales: (jackpot) =>
            `頭獎超過遊戲銷售資料中最大的 ${jackpot} 之後，各期售出的張數假定與該處相同。`,
        jackpotsSpan: (from, to) => `${from} 至 ${to}`,
        mustBeWon: '必須開出：無人中頭獎時，獎金下放',
        jackpotsChartCaption: '頭獎循環中每個金額下一期的平均拿回',
        jackpotsAxis: (log) => (log ? '公告頭獎（對數刻度）' : '公告頭獎'),
        jackpotsShareAxis: '平均拿回，占投入的 %',
        jackpotsStakeLine: '拿回投入',
        termCycle: '每期都買，頭獎照實循環',
        jackpotLabel: '公告的頭獎金額',
        cashLabel: '年金一次領取的比例（0.468 或 46.8%）',
        taxLabel: '獎金稅率（0.24 或 24%）',
        taxFreeLabel: '免稅的最高獎金',
        soldLabel: '每期售出的其他彩券張數',
        moreHeading: '各種報酬與各獎項的機會有多大？',
        detailsHeading: '細節',
        entryLabel: '您玩什麼',
        entryQuickPicks: '電腦選號（隨機彩券）',
        entrySystem: '您選的號碼組成的複式',
        entryLines: '您自選的號碼',
        systemLabel: '複式的號碼數',
        systemSecondLabel: '第二區的號碼數',
        linesLabel: '您的號碼，每行一注（"3 11 19 27 35 + 7"）',
        shareLabel: '合買的人數',
        spendEntry: (entry, draws, price) =>
            (entry.kind === 'system'
                ? `${entry.numbers} 個號碼的複式，共 ${entry.lines} 注`
                : `您的 ${entry.lines} 注`) +
            (draws ? `，每期一次，共 ${draws} 期` : '') +
            `，每注 ${price}`,
        spendShared: (members) => `${members} 人合買：每個金額都是一人的份額。`,
        theSystem: '複式',
        yourLines: '您的號碼',
        quickPicks: '電腦選號',
        ownTable: (lines, mean) => `與 ${lines} 注電腦選號相比：平均拿回同為 ${mean}，機會不同`,
        ownTopPrize: (top) => `至少中一次${top}`,
        halfTheTime: '一半的情況至多',
        ninetyNine: '百分之九十九的情況至多',
        systemTable: '複式在每一期中的獎金',
        systemColumns: ['該期開出', '機會', '獎金', '中獎的注'],
        drawHolds: (row, game) => {
            const parts = [`${row.main_hits} 個中獎號碼`];
            if (game.special === 1 && row.special_hits === 1) parts.push('特別號');
            else if (game.special > 1) parts.push(`${row.special_hits} 個特別號`);
            if (game.second_pick > 0) parts.push(`第二區 ${row.second_hits} 個`);
            return parts.join('、');
        },
        anyOtherDraw: '其他各期',
        topDrawsRow: (chance, draws, years) =>
            `${chance}：${draws} 期` + (years ? `（${years} 年）` : ''),
        compareHeading: '哪一種彩券拿回最多？',
        compareWords:
            '每一種內附的彩券，用你的張數，或以各自貨幣計的預算，買你的期數或年數，' +
            '依你的年金現值與稅率；各遊戲保留自己的頭獎與獎金。',
        compareButton: '比較所有遊戲',
        compareProgress: (percent) => `比較中：${percent}%`,
        compareTable: '所有遊戲並列',
        compareColumns: [
            '遊戲',
            '每期張數',
            '期數',
            '本金',
            '平均拿回',
            '占本金',
            '中任何獎',
            '拿回本金',
            '頭獎',
            '損益兩平頭獎',
        ],
        compareBest: (back, any, stake) =>
            `平均拿回最多：${back}。中任何獎機會最大：${any}；拿回本金機會最大：${stake}。`,
        compareLeftOut: (game, why) => `未列入 ${game}：${why}。`,
        compareNote:
            '頭獎指各遊戲自己的答案所列的罕見大獎；損益兩平頭獎是使一張彩券值回票價的最低廣告頭獎金額。',
        compareStale: '已過時：設定已改變，請再比較一次。',
        moreThan: (percent) => `高於 ${percent}`,
        staleNote: '已過時：正在計算新設定的結果。',
        cancelledNote: '已過時：這是先前設定的結果；新設定的計算已取消（按「計算」重新計算）。',
        badDraws: '請輸入 1 到 1000000 之間的整數期數。',
        tooManyTickets: (all) => `總共 ${all} 張：最多 1000000 張（張數 × 期數）。`,
        badTerms: '無法使用這些條件：',
        termName: {
            jackpot: '頭獎金額',
            cash: '年金一次領取的比例',
            tax: '稅率',
            tax_free: '免稅的最高獎金',
            sold: '其他售出的彩券',
            draws: '期數',
            tickets: '張數',
            budget: '預算',
            years: '年數',
            cycle: '每期都買',
            system: '複式',
            system_second: '複式的第二區',
            line: '號碼',
            lines: '號碼',
            share: '合買人數',
        },
        spend: '您花費',
        spendHow: (tickets, count, draws, price) =>
            draws
                ? `${draws} 期，每期 ${tickets} 張，每張 ${price}`
                : `${tickets} 張，每張 ${price}`,
        typical: '一般情況拿回',
        typicalHow: (median) => `一半的情況拿回 ${median} 或更少。`,
        lose: '平均損失',
        gain: '平均獲利',
        loseHow: (expected, roi) => `平均拿回 ${expected}：花費的 ${roi}。`,
        back: '至少拿回花費的機率',
        backHow: (share) => `${share} 的情況拿回的不少於花費。`,
        never: '無',
        oddsLine: (parts) => `每張彩券：${parts.join('；')}。`,
        oddsTop: (name, oneIn) => `${name} ${oneIn}`,
        oddsAny: (oneIn) => `任何獎項 ${oneIn}`,
        topTickets: (name) => `要有機會中${name}所需的張數`,
        topDraws: (name) => `要有機會中${name}所需的期數`,
        topTicketsRow: (chance, tickets, draws, perDraw, perDrawCount, years) =>
            `${chance}：${tickets} 張` +
            (draws ? `（每期 ${perDraw} 張，共 ${draws} 期${years ? `，${years} 年` : ''}）` : ''),
        anyPrize: '中任何獎項的機率',
        anyPrizeHow: (share) => `${share} 的情況至少中一個獎項。`,
        plainWords: (a) =>
            `您花費 ${a.stake}。一半的情況拿回 ${a.median} 或更少，十次中有九次落在 ${a.q5} 到 ` +
            `${a.q95} 之間。平均拿回 ${a.expected}，是花費的 ${a.roi}：比一般情況多，因為罕見的大獎把平均值撐高了。` +
            `大約 ${a.oneIn} 的情況能拿回至少花費的金額。`,
        quantilesWords:
            '每一列是有 p 比例的情況不超過的獎金：p = 50% 是中位數，一半的情況不超過它；p = 90% 是十次中有九次不超過的獎金。',
        poolsTable: '由該期中獎者均分的獎項',
        expectedPayment: '每張中獎彩券的期望獎金',
        pShared: '需要均分的機率',
        breakEven: (ranges) =>
            ranges.length === 1 && ranges[0].to === null
                ? `頭獎達到 ${ranges[0].from} 時，一張彩券平均能拿回其售價。`
                : `頭獎在 ${ranges
                      .map((r) => (r.to === null ? `${r.from} 以上` : `${r.from} 至 ${r.to}`))
                      .join(
                          '，或 ',
                      )} 時，一張彩券平均能拿回其售價，其他金額則不能：超過免稅額的獎金要繳稅，頭獎更大反而可能更不划算。`,
        noBreakEven: '沒有任何頭獎金額能讓一張彩券平均拿回其售價。',
        termsLine: (parts) => `支付方式：${parts.join('；')}。`,
        termJackpot: (x) => `頭獎 ${x}`,
        termCash: (x) => `一次領取公告年金的 ${x}`,
        termTax: (rate, free) => `超過 ${free} 的獎金課稅 ${rate}`,
        termNoTax: '不課稅',
        termSold: (x) => `每期另售出 ${x} 張`,
        termDraws: (x) => `${x} 期`,
        speedLabel: '速度',
        scrollHint: '表格可左右捲動 ⟷',
        runWordsFor: (tickets) =>
            `開獎一次並隨機買 ${tickets} 張彩券，結果以主控台程式的格式呈現。相同的種子會得到相同的結果。`,
        logScale: '對數刻度',
        gameTitle: (name, title) => gameTitlesZh[name] || title,
        gameDetails: (details) =>
            details
                .replace(/(\d+) of 1\.\.(\d+)/g, '從 1..$2 選 $1 個')
                .replace(/ and (\d+) special numbers?/g, '，加 $1 個特別號')
                .replace(/ and /g, '，')
                .replace(/, (\d+) ([A-Z]+) cents a ticket$/, '，每張 $1 $2 分')
                .replace(/, (\d+) ([A-Z]*) ?a ticket$/, '，每張 $1 $2')
                .trim(),
        title: '買彩券能拿回多少？',
        lead: '一次買進許多張彩券，能拿回多少錢：精確的中獎機率與報酬的精確分布，由與 lotteryStudy 指令相同的引擎在您的瀏覽器中計算。',
        gameLabel: '遊戲',
        customGame: '自訂遊戲（遊戲檔）',
        gameTextLabel: '您的遊戲檔（TOML）',
        useGame: '使用這個遊戲',
        compute: '計算',
        cancel: '取消',
        stop: '停止',
        lawHeading: '每種報酬多常出現？',
        piecesHeading: '平均值從何而來？',
        quantilesHeading: '多半拿回多少？各獎項機會多大？',
        budgetsHeading: '預算加大會改變什麼？',
        budgetsWords:
            '從 1 張到一百萬張：拿回本金的機率，以及報酬率的中位數與中間 90% 的範圍。無論預算多少，期望報酬率都相同。',
        runHeading: '玩一次是什麼樣子？',
        runWords:
            '開獎一次並隨機買 6000 張彩券，結果以主控台程式的格式呈現。相同的種子會得到相同的結果。',
        seedLabel: '種子',
        newSeed: '換個種子',
        play: '模擬一次',
        simulationHeading: '模擬結果與精確答案相符嗎？',
        simulationWords:
            '模擬許多次購買，並與精確分布比較。相同的種子在這裡與 lotteryStudy 中得到相同的結果。',
        runsLabel: '次數',
        simulate: '開始模擬',
        downloadsHeading: '要把數字存成檔案嗎？',
        downloadJson: '下載 JSON',
        downloadSvg: '下載 SVG',
        makeCsv: '產生 CSV',
        downloadCsv: '下載 CSV',
        footer: '由本專案的 C++ 引擎編譯成 WebAssembly 計算；資料不會離開您的瀏覽器。',
        language: 'English',
        languageName: 'English',

        badTickets: '請輸入 1 到 1000000 之間的整數張數。',
        badRuns: (most) => `請輸入 1 到 ${most} 之間的整數次數。`,
        badSeed: '種子是 0 到 18446744073709551615 之間的整數。',
        badGame: '無法使用這個遊戲檔：',
        unknownGame: (name) => `沒有名為「${name}」的遊戲：以下是內建遊戲。`,
        working: '計算中…',
        lawProgress: (done) => `精確分布：${done}%`,
        runsProgress: (done, total) => `已模擬 ${done} / ${total} 次`,
        csvProgress: (done, total) => `CSV：${done} / ${total} 列`,
        budgetsProgress: (done, total, tickets, workers) =>
            `${done} / ${total} 種預算；正在計算 ${tickets.join('、')} 張` +
            (workers > 1 ? `（${workers} 個執行緒並行）` : ''),
        cancelled: '已取消。',
        stake: '本金',
        expectedReturn: '期望獎金',
        roi: '期望報酬率',
        atLeastStake: 'P(獎金 ≥ 本金)',
        topPrize: () => 'P(至少中一次頭獎或貳獎等大獎)',
        refused: 'P(獎金表無法計算這次購買)',
        medianRoi: '報酬率中位數',
        oneIn: (x) => `${x} 分之 1`,
        errorBound: (bound) => `此處每個精確機率與真值的差距都在 ${bound} 以內。`,
        chartBound: (bound) => `圖中每個機率與真值的差距都在 ${bound} 以內。`,
        boundColumn: '誤差上限',
        lawWithoutBound: '精確分布缺少誤差上限，因此不顯示其數字。',
        budgetsFailed: (tickets, error) => `無法計算 ${tickets} 張的分布：${error}`,
        outOfReach: '無法精確計算',
        budgetsOutOfReach: (tickets, reason) =>
            `${tickets.join('、')} 張的精確分布無法在誤差上限內算出（${reason}）。`,
        words: (a) =>
            `您投入 ${a.stake}。平均每次能拿回 ${a.expected}，報酬率 ` +
            `${a.roi}，但這個平均值是靠罕見的大獎撐起來的：一半的情況拿回不到本金的 ${a.median}，90% 的情況落在 ${a.q5} 到 ` +
            `${a.q95} 之間。至少拿回本金的機率是 ${a.p}（${a.oneIn}）；至少中一次大獎（${a.top}）的機率是 ${a.pTop}。`,
        wordsRefused: (p) => `獎金表無法計算得獎人數超過其設定的購買結果；發生的機率是 ${p}。`,
        lawCaption: '各報酬率的機率；圖表右側之外是罕見的大獎',
        lawTable: '依報酬率分組的分布',
        roiFrom: '報酬率自',
        roiTo: '至',
        probability: '機率',
        below: '以下',
        beyond: '以上',
        mean: '平均',
        median: '中位數',
        piecesCaption: '依所中大獎分類：出現的機率，以及佔期望報酬率的多少',
        piecesTable: '分布的組成',
        piece: '所中大獎',
        noTopPrize: '沒有大獎',
        pieceProbability: '機率',
        pieceMeanRoi: '此類的平均報酬率',
        pieceShare: '佔期望報酬率（百分點）',
        otherPieces: '更罕見的組合',
        quantilesTable: '報酬不超過此值的機率為 p',
        quantileP: 'p',
        quantileReturn: '獎金',
        tiersTable: '一張彩券的精確機率',
        tier: '獎項',
        tierName: '名稱',
        prize: '獎金',
        winningTickets: '中獎組合數',
        odds: '機率',
        expectedInRun: '每次期望中獎數',
        none: '未中獎',
        budgetsCaption:
            'P(獎金 ≥ 本金)（對數刻度），以及報酬率中位數與 5–95% 範圍，對應張數（對數刻度）',
        budgetsTable: '預算的影響',
        ticketsColumn: '張數',
        roiBand: '報酬率 5% 至 95%',
        budgetsChance: 'P(獎金 ≥ 本金)',
        budgetsRoi: '報酬率',
        ticketsAxis: '張數（對數刻度）',
        drawLine: (winning, special, second) =>
            `中獎號碼：${winning}` +
            (special ? `；特別號：${special}` : '') +
            (second ? `；第二區：${second}` : ''),
        runOf: (seed) => `種子 ${seed} 的結果`,
        simulated: '模擬',
        exact: '精確',
        runsDone: (done, asked) =>
            done < asked ? `${done} / ${asked} 次（已停止）` : `${done} 次`,
        noInterval: ({ runs, wins, names, part, exact, without }) =>
            `不給信賴區間：${runs} 次模擬合計預期中不到 ${wins} 次的獎（${names.join('、')}），` +
            `占精確平均 ${exact} 中的 ${part}。中獎次數這麼少，遠非常態分布：模擬平均多半僅因運氣` +
            `而低於精確平均，常態區間會誤導。扣除這些獎，精確平均為 ${without}。`,
        meanRoi: '平均報酬率',
        confidence: (low, high) => `95% 信賴區間 ${low} 至 ${high}`,
        roiSd: '報酬的標準差',
        spread: ({ amount, percent }) => `${amount}（本金的 ${percent}）`,
        refusedRuns: '獎金表無法計算的次數',
        expectedCount: (x) => `期望 ${x}`,
        shareAtLeastStake: '拿回本金的次數',
        speed: (rate) => `每秒 ${rate} 百萬張`,
        runsChartWords: (runs, tickets, stake) => ({
            title: `${runs} 次模擬、每次 ${tickets} 張的報酬率（本金 ${stake}）`,
            runs_simulated: '模擬次數',
            runs_expected: '精確分布的期望次數',
            roi_axis: '每次的報酬率（本金的 %）',
            runs_axis: '次數',
            exact_mean: '精確平均',
            run: '次',
            runs: '次',
            to: '至',
            below: '低於',
            and_more: '以上',
            exact: '精確',
            empty_bins: '沒有模擬結果，期望不到半次',
        }),
        fitTiers: '各獎項的卡方檢定',
        fitReturns: '報酬與精確分布的卡方檢定',
        fitLine: (what, a) =>
            `${what}：${a.statistic}，自由度 ${a.df}（${a.cells} ${a.unit}）：p = ${a.p}`,
        fitTooFew: (what, unit) => `${what}：${unit}，無法檢定`,
        cellsTiers: '組',
        cellsReturns: '個等機率區間',
        tooFewTickets: '張數太少',
        tooFewRuns: '次數太少',
        histogramTable: '模擬結果依報酬率分組，與精確分布比較',
        runsColumn: '次數',
        expectedColumn: '期望',
        downloadsWords:
            '報告與 lotteryStudy 在相同設定下寫出的檔案完全相同；CSV 由種子重新產生，每次一列。',
        commandLine: (command) => `以指令產生相同檔案：${command}`,
        noSimulationYet: '先模擬多次，才有 SVG 圖與 CSV。',
    },
};

// The language the reader's browser asks for first, among the two.
export function preferredLanguage(languages) {
    for (const language of languages || []) {
        const lower = String(language).toLowerCase();
        if (lower.startsWith('zh')) return 'zh-Hant';
        if (lower.startsWith('en')) return 'en';
    }
    return 'en';
}
