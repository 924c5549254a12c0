// Stand-in for the home view capability (account card with linking and profile,
// settings panel). Only the status block, whose texts the screen switch gives, is drawn.
import type { ChampionData } from '../../data/championData';
import type { ShellSettings } from '../../host/shellServices';
import type { AccountHolder } from '../../server/useAccount';
import { StatusPanel } from '../StatusPanel';

export interface HomeViewProps {
  readonly title: string;
  readonly body: string;
  readonly account: AccountHolder;
  readonly champions: ChampionData;
  readonly platform: string | null;
  readonly onOpenMatch: (matchId: string) => void;
  readonly onOpenHistory: () => void;
  readonly system: ShellSettings;
}

export function HomeView({ title, body }: HomeViewProps) {
  return (
    <section className="home" data-placeholder="home-view">
      <StatusPanel title={title} body={body} />
    </section>
  );
}
