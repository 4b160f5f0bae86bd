import { ImageOff } from 'lucide-react';
import { useState } from 'react';
import { useT } from '@/i18n';
import type { ImageCard } from './imageCards';
import { useProxiedImage } from './useProxiedImage';

function cardLabel(card: ImageCard): string {
  return card.alt ?? card.title ?? card.source ?? new URL(card.url).hostname.toLowerCase();
}

function CardImage({ card }: { card: ImageCard }) {
  const { p } = useT();
  const { src, failed } = useProxiedImage(card.url);
  const [broken, setBroken] = useState(false);
  if (failed || broken) {
    return (
      <span className="image-card-missing">
        <ImageOff size={20} aria-hidden />
        {p('Image unavailable')}
      </span>
    );
  }
  if (!src) return <span className="image-card-loading" />;
  return (
    <img
      src={src}
      alt={card.alt ?? ''}
      loading="lazy"
      decoding="async"
      referrerPolicy="no-referrer"
      onError={() => setBroken(true)}
    />
  );
}

export function ImageCardStrip({ cards }: { cards: ImageCard[] }) {
  return (
    <div className="image-card-strip">
      {cards.map((card) => (
        <a
          key={card.url}
          className="image-card"
          href={card.link ?? card.url}
          target="_blank"
          rel="noopener noreferrer"
          referrerPolicy="no-referrer"
          title={cardLabel(card)}
        >
          <CardImage card={card} />
          {(card.title || card.source) && (
            <span className="image-card-caption" dir="auto">
              {card.title && <span className="image-card-title">{card.title}</span>}
              {card.source && <span className="image-card-source">{card.source}</span>}
            </span>
          )}
        </a>
      ))}
    </div>
  );
}
