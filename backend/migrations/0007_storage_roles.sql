-- Shop pictures are written only by the roles that may change what they
-- show: stock items and the shop profile belong to owners and managers
-- (0006). Every member still reads them. Like 0004, this needs the rights
-- a hosted project's SQL editor has over storage.objects.

begin;

create function public.is_managed_object_name(p_name text)
returns boolean
language sql stable security definer
set search_path = ''
as $$
    select coalesce(array_length(storage.foldername(p_name), 1), 0) >= 1 and exists (
        select 1 from (
            select public.owned_business_ids() as b
            union
            select public.managed_business_ids()
        ) managed
        where managed.b <> ''
          and (storage.filename(p_name) = managed.b or left(storage.filename(p_name), length(managed.b) + 1) = managed.b || '_')
    )
$$;
revoke execute on function public.is_managed_object_name(text) from public, anon;
grant execute on function public.is_managed_object_name(text) to authenticated, service_role;

drop policy shop_objects_create on storage.objects;
drop policy shop_objects_change on storage.objects;
drop policy shop_objects_remove on storage.objects;

create policy shop_objects_create on storage.objects for insert to authenticated
    with check (bucket_id in ('inventory_images', 'shop_logos') and public.is_managed_object_name(name));
create policy shop_objects_change on storage.objects for update to authenticated
    using (bucket_id in ('inventory_images', 'shop_logos') and public.is_managed_object_name(name))
    with check (bucket_id in ('inventory_images', 'shop_logos') and public.is_managed_object_name(name));
create policy shop_objects_remove on storage.objects for delete to authenticated
    using (bucket_id in ('inventory_images', 'shop_logos') and public.is_managed_object_name(name));

commit;
